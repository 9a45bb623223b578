// Files the player owns, read and replaced safely: regular files only, never blocking, never read past a
// bound, a replacement on disk before it counts, and every failure named by the call that failed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zertanki {

// The one table from a failed call's error number to what the player is told: the Russian cause the game's
// own notes give (the English message of the error box is InOutError::fromErrno's, from the same table).
std::string errorCause(int code);

// Waits for an exclusive lock on an open file, trying again every 10 ms for at most `patience`, so that a
// copy of the game that holds it for a moment is waited for and one that never lets go is not. Between tries
// `keepWaiting` is asked whether to go on. `error` holds the failing call's error number when it Failed.
struct LockWait {
    enum class Outcome { Taken, Busy, Stopped, Failed };
    Outcome outcome = Outcome::Taken;
    int error = 0;
};
LockWait waitForLock(int fd, std::chrono::steady_clock::duration patience,
                     const std::function<bool()>& keepWaiting = {});

// A file opened for reading only when it is a regular file. Opening never waits: a FIFO, a device or a
// socket is seen for what it is before anything is read from it.
class ReadOnlyFile {
public:
    enum class Kind { Missing, Directory, NotRegular, Regular };

    // Throws InOutError when the file is there but cannot be opened. Without followLinks a symbolic link is not
    // followed and counts as NotRegular: for files the game alone makes, which nothing should stand in for.
    explicit ReadOnlyFile(const std::string& path, bool followLinks = true);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    Kind kind() const { return kind_; }
    // The size the file had when it was opened; only for a regular file.
    std::uint64_t size() const { return size_; }

    // Reads up to `count` bytes from `offset` into a buffer of the caller's; fewer only at the end of the file.
    // Returns how many were read. Throws InOutError.
    std::size_t readInto(std::uint64_t offset, char* buffer, std::size_t count) const;

private:
    int fd_ = -1;
    Kind kind_ = Kind::Missing;
    std::uint64_t size_ = 0;
};

// Holds an exclusive lock beside a file (its name with ".lock" added) for as long as it lives, so that two
// copies of the game never replace the file at the same time. The kernel drops the lock of a copy that dies.
// Where no lock file can be made (a folder the player cannot write), the file itself is locked. Throws
// InOutError when neither can be, and FileRefused, saying so in Russian, when another copy holds the lock for
// more than a few seconds. While it waits it calls whileWaiting now and then, so that a window
// can go on drawing itself.
class FileLock {
public:
    explicit FileLock(const std::string& path, const std::function<void()>& whileWaiting = {});
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    std::string lockPath_;
    int fd_ = -1;
    // Whether the lock is the file beside, which goes when the lock is let go.
    bool besideFile_ = true;
};

// The file a name stands for: a symbolic link followed to the file it leads to, even to one not made yet (the
// file is then made where the link points); the name itself when it is not a link, or its links go round.
std::string realFile(const std::string& path);

// Replaces the file at path by `bytes`: a new file is written beside it with the old one's owner, mode, ACL and
// extended attributes, flushed to the disk, renamed over the old one, and the folder synced. A symbolic link is
// written through to its regular file. A file with other names (hard links), one whose attributes the new file
// cannot take, or one in a folder where no new file can be made is written in place instead, checked and synced
// all the same. Anything that is not a regular file, and a file without write permission, is never replaced
// (InOutError "File access denied"). On any failure of a replacement the old file is intact and InOutError names
// the cause.
void replaceFile(const std::string& path, std::string_view bytes);

// Syncs the folder a file is in, so that a new name in it is on the disk too. Throws InOutError.
void syncFolderOf(const std::string& path);

// Puts a new file holding `bytes` at path, whatever the name stood for: written beside it under a name of this
// process's own, synced, renamed over the name and the folder synced. A link of that name is replaced, never
// written through, and nothing is written in place: for files the game alone makes (the solver's tables), where
// a link or a second name can only be a mistake or an attack. The new file is made with `mode` (less the umask),
// so a secret is never readable by others, even for a moment. Throws InOutError naming the cause.
void replaceName(const std::string& path, std::string_view bytes, unsigned mode = 0666);

} // namespace zertanki
