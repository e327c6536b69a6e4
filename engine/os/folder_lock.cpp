// Folder lock: flock on a small file; its content is only the holder's process id.
#include "engine/os/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zul {

FolderLock::~FolderLock() { release(); }

void FolderLock::release() {
    if (_fd < 0) return;
    ::close(_fd);  // closing the only descriptor lets go of the lock
    _fd = -1;
}

FolderLock::Result FolderLock::take(const std::string& dir, const std::string& name, std::string* detail) {
    release();
#ifdef __EMSCRIPTEN__
    (void)dir;
    (void)name;
    (void)detail;
    return Result::TAKEN;
#else
    const std::string path = dir + "/" + name;
    // Close-on-exec: a program the game starts (the web browser through its launcher) must not
    // inherit the descriptor, or the lock would outlive the game. No waiting on a named pipe, and
    // no following a link to somewhere else.
    const int flags = O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0644);
    // In a folder that cannot be written, a lock file made earlier still locks when read-only.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | flags);
    if (fd < 0) {
        if (detail) *detail = "cannot open the lock file " + path + ": " + std::strerror(errno);
        return Result::UNAVAILABLE;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (detail) *detail = "the lock file " + path + " is not a regular file";
        return Result::UNAVAILABLE;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            char text[32] = {};
            const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
            std::string pid;
            for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) pid += text[i];
            ::close(fd);
            if (detail) *detail = pid.empty() ? "another process" : "process " + pid;
            return Result::HELD;
        }
        ::close(fd);
        if (detail) *detail = "cannot lock " + path + ": " + std::strerror(err);
        return Result::UNAVAILABLE;
    }
    // Ours now: a crashed holder's id is replaced by this one.
    const std::string pid = std::to_string(static_cast<long long>(::getpid())) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
        (void)written;  // the id is only for the message of a second copy
    }
    _fd = fd;
    return Result::TAKEN;
#endif
}

}  // namespace zul
