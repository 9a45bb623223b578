// Expects a call to fail with one error type and message.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace zertanki::testing {

template <typename Error, typename Call>
void expectError(Call&& call, const std::string& message)
{
    try {
        call();
        ADD_FAILURE() << "no error; expected \"" << message << '"';
    } catch (const Error& e) {
        EXPECT_EQ(e.what(), message);
    }
}

} // namespace zertanki::testing
