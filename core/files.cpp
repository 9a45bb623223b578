// Reading and replacing the player's files through the system calls themselves, so that every failure is
// seen where it happens and named by its own error number.
#include "files.h"

#include "errors.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zertanki {

InOutError InOutError::fromErrno(int code)
{
    switch (code) {
    case ENOENT:
    case ENOTDIR: return fileNotFound();
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return accessDenied();
    case ENOSPC:
    case EDQUOT: return diskFull();
    default: return ioError(code);
    }
}

namespace {

// How long a save waits for another copy of the game to finish its own.
constexpr auto LockPatience = std::chrono::seconds(5);

[[noreturn]] void throwErrno()
{
    throw InOutError::fromErrno(errno);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file being written; it is removed unless it was renamed into place.
class NewFile {
public:
    explicit NewFile(std::string path) : path_(std::move(path))
    {
        // Under the lock no other copy writes this name: what is there is left over from a save that died.
        if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
            throwErrno();
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ < 0)
            throwErrno();
    }
    ~NewFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!placed_)
            ::unlink(path_.c_str());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    void write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                throwErrno();
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    void KeepMode(mode_t mode)
    {
        if (::fchmod(fd_, mode & 07777) != 0)
            throwErrno();
    }
    void SyncAndClose()
    {
        if (::fdatasync(fd_) != 0)
            throwErrno();
        const int fd = fd_;
        fd_ = -1;
        // The descriptor is gone whatever close answers; its answer still tells whether the data got out.
        if (::close(fd) != 0)
            throwErrno();
    }
    void RenameTo(const std::string& target)
    {
        if (::rename(path_.c_str(), target.c_str()) != 0)
            throwErrno();
        placed_ = true;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool placed_ = false;
};

void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throwErrno();
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0)
        throw InOutError::fromErrno(error);
}

} // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& path)
{
    // The type is looked at before the file is opened: opening a FIFO or a device may wait or act.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return;
        throwErrno();
    }
    if (S_ISDIR(before.st_mode)) {
        kind_ = Kind::Directory;
        return;
    }
    if (!S_ISREG(before.st_mode)) {
        kind_ = Kind::NotRegular;
        return;
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        if (errno == ENOENT)
            return;
        throwErrno();
    }
    struct stat opened {};
    if (::fstat(fd_, &opened) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        throw InOutError::fromErrno(error);
    }
    // Swapped for something else between the look and the open: refused all the same.
    kind_ = S_ISREG(opened.st_mode) && sameFile(before, opened) ? Kind::Regular : Kind::NotRegular;
    size_ = static_cast<std::uint64_t>(opened.st_size);
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t ReadOnlyFile::readInto(std::uint64_t offset, char* buffer, std::size_t count) const
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throwErrno();
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

FileLock::FileLock(const std::string& path) : lockPath_(path + ".lock")
{
    const auto deadline = std::chrono::steady_clock::now() + LockPatience;
    for (;;) {
        fd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ < 0)
            throwErrno();
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error != EWOULDBLOCK || std::chrono::steady_clock::now() > deadline) {
                ::close(fd_);
                // Held by another copy that does not let go: the file is not ours to write now.
                throw error == EWOULDBLOCK ? InOutError::accessDenied() : InOutError::fromErrno(error);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The copy that held it may have removed the lock file meanwhile: hold only the one still there.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd_, &held) == 0 && ::stat(lockPath_.c_str(), &named) == 0 && sameFile(held, named))
            return;
        ::close(fd_);
    }
}

FileLock::~FileLock()
{
    ::unlink(lockPath_.c_str());
    ::close(fd_);
}

void replaceFile(const std::string& path, std::string_view bytes)
{
    std::string target = path;
    struct stat old {};
    bool exists = ::lstat(path.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        throwErrno();
    if (exists && S_ISLNK(old.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
            if (::stat(target.c_str(), &old) != 0)
                throwErrno();
        } else if (errno == ENOENT) {
            exists = false; // a link to nothing is replaced by the file itself
        } else {
            throwErrno();
        }
    }
    if (exists && !S_ISREG(old.st_mode))
        throw InOutError::accessDenied();

    NewFile file(target + ".saving");
    if (exists)
        file.KeepMode(old.st_mode);
    file.write(bytes);
    file.SyncAndClose();
    file.RenameTo(target);
    syncFolder(folderOf(target));
}

} // namespace zertanki
