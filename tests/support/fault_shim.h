// Makes one system call of the code under test fail as a failing disk would, on the real code path: the
// test executable interposes the calls and passes every other one through to the C library.
#pragma once

#include <string>

namespace zertanki::testing {

// Create: an open that makes a file (O_CREAT).
enum class Call { Write, Fdatasync, Fsync, Close, Rename, Create };

// The next `call` on a file whose path contains pathPart fails with `error` (close still closes).
void failNext(Call call, int error, const std::string& pathPart);
// Every `call` on a file whose path contains pathPart fails with `error` until faultFired() disarms it: a
// folder that refuses every new file, as one the player cannot write does.
void failEvery(Call call, int error, const std::string& pathPart);
// Disarms a fault that did not fire; true when it had fired.
bool faultFired();

} // namespace zertanki::testing
