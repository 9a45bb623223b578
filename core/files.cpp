// Reading and replacing the player's files through the system calls themselves, so that every failure is
// seen where it happens and named by its own error number.
#include "files.h"

#include "errors.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zertanki {

namespace {

enum class Message { NotFound, AccessDenied, DiskFull };

struct ErrorRow {
    int code;
    std::optional<Message> message;
    const char* cause;
};

// What each error number a file call meets means to the player: the error box's English message (none: an
// "I/O error" with the number) and the Russian cause of the notes.
constexpr ErrorRow ErrorTable[] = {
    {ENOENT, Message::NotFound, "папки нет"},
    {ENOTDIR, Message::NotFound, "папки нет"},
    {EACCES, Message::AccessDenied, "нет прав на запись"},
    {EPERM, Message::AccessDenied, "нет прав на запись"},
    {EISDIR, Message::AccessDenied, "это папка"},
    {EROFS, Message::AccessDenied, "диск только для чтения"},
    {ETXTBSY, Message::AccessDenied, "файл занят другой программой"},
    {ENOSPC, Message::DiskFull, "на диске нет места"},
    {EDQUOT, Message::DiskFull, "на диске нет места"},
    {EFBIG, std::nullopt, "файл больше, чем позволено"},
    {ENXIO, std::nullopt, "это не обычный файл"},
    {ELOOP, std::nullopt, "слишком много ссылок"},
    {EIO, std::nullopt, "ошибка ввода-вывода"},
};

const ErrorRow* rowOf(int code)
{
    for (const ErrorRow& row : ErrorTable)
        if (row.code == code)
            return &row;
    return nullptr;
}

} // namespace

InOutError InOutError::fromErrno(int code)
{
    const ErrorRow* row = rowOf(code);
    if (!row || !row->message)
        return ioError(code);
    switch (*row->message) {
    case Message::NotFound: return fileNotFound();
    case Message::AccessDenied: return accessDenied();
    case Message::DiskFull: return diskFull();
    }
    return ioError(code);
}

std::string errorCause(int code)
{
    if (const ErrorRow* row = rowOf(code))
        return row->cause;
    return std::string("ошибка ") + std::to_string(code) + " (" + std::strerror(code) + ")";
}

LockWait waitForLock(int fd, std::chrono::steady_clock::duration patience, const std::function<bool()>& keepWaiting)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK)
            return {LockWait::Outcome::Failed, error};
        if (std::chrono::steady_clock::now() > deadline)
            return {LockWait::Outcome::Busy, 0};
        if (keepWaiting && !keepWaiting())
            return {LockWait::Outcome::Stopped, 0};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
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
    explicit NewFile(std::string path) : path_(std::move(path)) {}

    // Makes the file; on failure errno tells why.
    bool create(mode_t mode = 0666)
    {
        // Under the lock no other copy writes this name: what is there is left over from a save that died.
        if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
            return false;
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        return fd_ >= 0;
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
    // Gives the new file what the player set on the old one: owner, mode, ACL and extended attributes. False
    // when any of it cannot be kept; the caller then writes the old file in place instead.
    bool keepAttributesOf(const std::string& old, const struct stat& status)
    {
        if ((status.st_uid != ::geteuid() || status.st_gid != ::getegid()) &&
            ::fchown(fd_, status.st_uid, status.st_gid) != 0)
            return false;
        if (::fchmod(fd_, status.st_mode & 07777) != 0)
            throwErrno();
        // The ACL is an attribute too, copied after the mode, whose group bits would otherwise be its mask.
        const ssize_t size = ::listxattr(old.c_str(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        std::string names(static_cast<std::size_t>(size), '\0');
        const ssize_t listed = ::listxattr(old.c_str(), names.data(), names.size());
        if (listed < 0)
            return false;
        names.resize(static_cast<std::size_t>(listed));
        for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
            const char* name = names.c_str() + at;
            const ssize_t length = ::getxattr(old.c_str(), name, nullptr, 0);
            if (length < 0)
                return false;
            std::string value(static_cast<std::size_t>(length), '\0');
            const ssize_t got = ::getxattr(old.c_str(), name, value.data(), value.size());
            if (got < 0 || ::fsetxattr(fd_, name, value.data(), static_cast<std::size_t>(got), 0) != 0)
                return false;
        }
        return true;
    }
    void syncAndClose()
    {
        if (::fdatasync(fd_) != 0)
            throwErrno();
        const int fd = fd_;
        fd_ = -1;
        // The descriptor is gone whatever close answers; its answer still tells whether the data got out.
        if (::close(fd) != 0)
            throwErrno();
    }
    void renameTo(const std::string& target)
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

// Writes the bytes over an existing regular file, in place: for a file with other names, or one in a folder
// where no new file can be made. Checked and synced like a new file.
void writeInPlace(const std::string& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throwErrno();
    const auto fail = [fd] {
        const int error = errno;
        ::close(fd);
        throw InOutError::fromErrno(error);
    };
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        fail();
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        throw InOutError::accessDenied();
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail();
        }
        done += static_cast<std::size_t>(written);
    }
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fdatasync(fd) != 0)
        fail();
    if (::close(fd) != 0)
        throwErrno();
}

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

ReadOnlyFile::ReadOnlyFile(const std::string& path, bool followLinks)
{
    // The type is looked at before the file is opened: opening a FIFO or a device may wait or act.
    struct stat before {};
    if ((followLinks ? ::stat(path.c_str(), &before) : ::lstat(path.c_str(), &before)) != 0) {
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
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd_ < 0) {
        if (errno == ENOENT)
            return;
        if (errno == ELOOP) {
            // Made a link between the look and the open.
            kind_ = Kind::NotRegular;
            return;
        }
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

FileLock::FileLock(const std::string& path, const std::function<void()>& whileWaiting) : lockPath_(path + ".lock")
{
    for (;;) {
        fd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ < 0) {
            const int error = errno;
            if (error != EACCES && error != EPERM && error != EROFS)
                throw InOutError::fromErrno(error);
            // A folder that takes no new file: the file itself is locked instead, as every copy then does.
            fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd_ < 0)
                throw InOutError::fromErrno(errno == ENOENT ? error : errno);
            besideFile_ = false;
        }
        const LockWait wait = waitForLock(fd_, LockPatience, [&] {
            if (whileWaiting)
                whileWaiting();
            return true;
        });
        if (wait.outcome != LockWait::Outcome::Taken) {
            ::close(fd_);
            if (wait.outcome == LockWait::Outcome::Failed)
                throw InOutError::fromErrno(wait.error);
            // Held by another copy that does not let go: the file is not ours to write now.
            throw FileRefused("Другая копия игры сейчас сохраняет результаты. Попробуйте сохранить ещё раз "
                              "чуть позже.");
        }
        if (!besideFile_)
            return;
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
    if (besideFile_)
        ::unlink(lockPath_.c_str());
    ::close(fd_);
}

std::string realFile(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string resolved = real;
        std::free(real);
        return resolved;
    }
    // A link to a file not made yet (a shared file another program makes on its first save): followed link by
    // link to where the file is to be, so that it is made there and the link kept.
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        if (::lstat(at.c_str(), &status) != 0)
            return errno == ENOENT ? at : path;
        if (!S_ISLNK(status.st_mode))
            return at;
        char target[4096];
        const ssize_t length = ::readlink(at.c_str(), target, sizeof target - 1);
        if (length <= 0)
            return path;
        const std::string next(target, static_cast<std::size_t>(length));
        at = next.front() == '/' ? next : folderOf(at) + "/" + next;
    }
    return path;
}

void replaceFile(const std::string& path, std::string_view bytes)
{
    // A link is written through to its file; a link to nothing is replaced by the file itself.
    const std::string target = realFile(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        throwErrno();
    if (exists && !S_ISREG(old.st_mode))
        throw InOutError::accessDenied();
    // A file the player made read-only stays as it is, whoever saves.
    if (exists && ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0))
        throw InOutError::accessDenied();
    // A file with other names is written in place, so that every name goes on seeing it.
    if (exists && old.st_nlink > 1) {
        writeInPlace(target, bytes);
        return;
    }

    NewFile file(target + ".saving");
    if (!file.create()) {
        const int error = errno;
        // No new file can be made beside it, in a folder the player cannot write: the file itself still can be.
        if (!exists || (error != EACCES && error != EPERM))
            throw InOutError::fromErrno(error);
        writeInPlace(target, bytes);
        return;
    }
    if (exists && !file.keepAttributesOf(target, old)) {
        writeInPlace(target, bytes);
        return;
    }
    file.write(bytes);
    file.syncAndClose();
    file.renameTo(target);
    syncFolder(folderOf(target));
}

void syncFolderOf(const std::string& path)
{
    syncFolder(folderOf(path));
}

void replaceName(const std::string& path, std::string_view bytes, unsigned mode)
{
    NewFile file(path + ".saving." + std::to_string(::getpid()));
    if (!file.create(static_cast<mode_t>(mode)))
        throwErrno();
    file.write(bytes);
    file.syncAndClose();
    file.renameTo(path);
    syncFolderOf(path);
}

} // namespace zertanki
