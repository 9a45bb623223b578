// Interposition of the calls a save makes, so that a test can make one of them fail.
#include "fault_shim.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

namespace zertanki::testing {
namespace {

struct Fault {
    bool armed = false;
    bool fired = false;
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
    const ssize_t length = ::readlink(link, target, sizeof target);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

bool fires(Call call, const std::string& path)
{
    Fault& f = fault();
    if (!f.armed || f.call != call || path.find(f.pathPart) == std::string::npos)
        return false;
    f.armed = false;
    f.fired = true;
    return true;
}

template <typename Function>
Function next(const char* name)
{
    void* symbol = ::dlsym(RTLD_NEXT, name);
    Function function;
    std::memcpy(&function, &symbol, sizeof function);
    return function;
}

} // namespace

void FailNext(Call call, int error, const std::string& pathPart)
{
    fault() = Fault{true, false, call, error, pathPart};
}

bool FaultFired()
{
    fault().armed = false;
    return fault().fired;
}

} // namespace zertanki::testing

using zertanki::testing::Call;
using zertanki::testing::fault;
using zertanki::testing::fires;
using zertanki::testing::next;
using zertanki::testing::pathOf;

extern "C" {

ssize_t write(int fd, const void* data, size_t size)
{
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (fault().armed && fires(Call::Write, pathOf(fd))) {
        errno = fault().error;
        return -1;
    }
    return real(fd, data, size);
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    if (fault().armed && fires(Call::Fdatasync, pathOf(fd))) {
        errno = fault().error;
        return -1;
    }
    return real(fd);
}

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    if (fault().armed && fires(Call::Fsync, pathOf(fd))) {
        errno = fault().error;
        return -1;
    }
    return real(fd);
}

int close(int fd)
{
    static const auto real = next<int (*)(int)>("close");
    if (fault().armed && fires(Call::Close, pathOf(fd))) {
        real(fd);
        errno = fault().error;
        return -1;
    }
    return real(fd);
}

int rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    if (fault().armed && fires(Call::Rename, from)) {
        errno = fault().error;
        return -1;
    }
    return real(from, to);
}

} // extern "C"
