// Interposition of the calls a save makes, so that a test can make one of them fail.
#include "fault_shim.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace zertanki::testing {
namespace {

// Defines write, fdatasync, fsync, close, open and rename with C linkage in the test executable,
// ahead of the C library's own. Each asks fails() whether the one process-wide Fault matches its
// kind and path: on a match it returns -1 with errno already set, otherwise it forwards to the
// real function found by next(). failNext and failEvery arm the fault, replacing whatever was set
// before, and faultFired ends it.
struct Fault {
    bool armed = false;
    bool fired = false;
    bool every = false;
    Call call = Call::Close;
    int error = 0;
    std::string pathPart;
};

Fault& fault()
{
    static Fault f;
    return f;
}

std::string pathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink(link, target, sizeof target);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// Whether this call on this file is the one to fail; when it is, errno holds the fault's error.
bool fails(Call call, const std::string& path)
{
    Fault& f = fault();
    // An empty pathPart is found in every path, so it matches whatever file the call is on.
    if (!f.armed || f.call != call || path.find(f.pathPart) == std::string::npos)
        return false;
    // A one-shot fault disarms itself here; with every set it stays armed for the next match.
    f.armed = f.every;
    f.fired = true;
    errno = f.error;
    return true;
}

bool fails(Call call, int fd)
{
    // Testing armed first spares unarmed calls the readlink in pathOf.
    return fault().armed && fails(call, pathOf(fd));
}

template <typename Function>
Function next(const char* name)
{
    // RTLD_NEXT skips this object's own definition; finding that one would make the wrapper call
    // itself without end.
    void* symbol = ::dlsym(RTLD_NEXT, name);
    Function function;
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

} // namespace

void failNext(Call call, int error, const std::string& pathPart)
{
    fault() = Fault{true, false, false, call, error, pathPart};
}

void failEvery(Call call, int error, const std::string& pathPart)
{
    fault() = Fault{true, false, true, call, error, pathPart};
}

bool faultFired()
{
    fault().armed = false;
    return fault().fired;
}

} // namespace zertanki::testing

using zertanki::testing::Call;
using zertanki::testing::fails;
using zertanki::testing::next;

extern "C" {

ssize_t write(int fd, const void* data, size_t size)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    return fails(Call::Write, fd) ? -1 : real(fd, data, size);
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    return fails(Call::Fdatasync, fd) ? -1 : real(fd);
}

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    return fails(Call::Fsync, fd) ? -1 : real(fd);
}

int close(int fd)
{
    static const auto real = next<int (*)(int)>("close");
    if (!fails(Call::Close, fd))
        return real(fd);
    // A failing close still releases the descriptor; its error is the fault's.
    const int error = errno;
    // The real close may change errno, hence the copy taken before it.
    real(fd);
    errno = error;
    return -1;
}

int open(const char* path, int flags, ...)
{
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if ((flags & O_CREAT) && fails(Call::Create, path))
        return -1;
    return real(path, flags, mode);
}

int rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    // Matched by the old name, so pathPart has to fit the source, not the target.
    return fails(Call::Rename, from) ? -1 : real(from, to);
}

} // extern "C"
