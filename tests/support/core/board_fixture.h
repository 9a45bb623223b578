// Sets up a layout and board from a short string ("1 2 3/4 5 6/7 8 0") and restores the globals afterwards.
#pragma once

#include "core/board.h"

#include <gtest/gtest.h>

#include <string>

namespace zertanki::testing {

class BoardFixture {
public:
    BoardFixture() : cols_(Cols), rows_(Rows), board_(Board) {}
    ~BoardFixture()
    {
        Cols = cols_;
        Rows = rows_;
        Board = board_;
    }
    BoardFixture(const BoardFixture&) = delete;
    BoardFixture& operator=(const BoardFixture&) = delete;

    // Rows separated by '/', cells by spaces.
    static void load(const std::string& text)
    {
        const std::optional<Position> position = parsePosition(text);
        ASSERT_TRUE(position) << text;
        setCurrentPosition(*position);
    }

    static std::string text() { return positionText(currentPosition()); }

private:
    std::uint8_t cols_;
    std::uint8_t rows_;
    std::vector<std::uint8_t> board_;
};

} // namespace zertanki::testing
