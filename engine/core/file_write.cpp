// File writing: temporary file, fsync, rename, fsync of the folder.
#include "engine/core/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace zul {

namespace {

// Writes all bytes to a descriptor, going on after partial writes and interruptions.
bool write_all(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string parent_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Creates the folder and its parents; 0 when it exists afterwards, else the error number.
int ensure_dir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::error_code is_ec;
    if (std::filesystem::is_directory(dir, is_ec)) return 0;
    return ec ? ec.value() : ENOTDIR;
}

void set_error(WriteError& error, const std::string& what, const std::string& path, int err) {
    error.message = what + " " + path + ": " + std::strerror(err);
    error.code = err;
}

// Opens a nameless file in the folder for the new bytes; -1 where the system or the folder's
// file system cannot make one.
int open_nameless(const std::string& dir) {
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
    return ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
#else
    (void)dir;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// Gives a nameless file the name tmp (which must not exist). Linking through /proc needs no
// special right, unlike linking the descriptor itself.
bool name_nameless(int fd, const std::string& tmp) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

WriteTrouble write_trouble_of(int code) {
    switch (code) {
        case 0:
            return WriteTrouble::NONE;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return WriteTrouble::DISK_FULL;
        case EROFS:
        case EACCES:
        case EPERM:
            return WriteTrouble::READ_ONLY;
        default:
            return WriteTrouble::OTHER;
    }
}

int injected_write_fault(const std::string& path) {
    const char* control = std::getenv("ZUL_TEST_WRITE_FAULT");
    if (!control || !*control) return 0;
    const int fd = ::open(control, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[256] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 0;
    std::string line(text, size_t(n));
    line = line.substr(0, line.find('\n'));
    const size_t space = line.find(' ');
    const std::string name = line.substr(0, space);
    const std::string part = space == std::string::npos ? "" : line.substr(space + 1);
    if (!part.empty() && path.find(part) == std::string::npos) return 0;
    const std::pair<const char*, int> names[] = {
        {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}, {"EROFS", EROFS}, {"EACCES", EACCES}, {"EIO", EIO}};
    for (const auto& [word, code] : names)
        if (name == word) return code;
    return 0;
}

bool sync_dir(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool write_file_atomic(const std::string& path, std::string_view bytes, std::string* error, MissingFolder folder) {
    return write_file_atomic(path, bytes, error, {}, folder);
}

bool write_file_atomic(const std::string& path, std::string_view bytes, std::string* error,
                       const std::function<void()>& before_replace, MissingFolder folder) {
    WriteError why;
    const bool ok = write_file_atomic(path, bytes, why, before_replace, folder);
    if (!ok && error) *error = why.message;
    return ok;
}

bool write_file_atomic(const std::string& path, std::string_view bytes, WriteError& error,
                       const std::function<void()>& before_replace, MissingFolder folder) {
    error = WriteError{};
    if (path.empty()) {
        error.message = "cannot write a file without a name";
        return false;
    }
    const std::string dir = parent_of(path);
    if (folder == MissingFolder::REFUSE) {
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) {
            error.message = "no folder " + dir;
            error.code = ENOENT;
            return false;
        }
    } else if (const int err = ensure_dir(dir); err != 0) {
        set_error(error, "cannot create folder", dir, err);
        return false;
    }
    const std::string tmp = path + ".tmp";
    if (const int fault = injected_write_fault(path); fault != 0) {
        set_error(error, "cannot write", tmp, fault);
        return false;
    }
    int fd = open_nameless(dir);
    const bool nameless = fd >= 0;
    if (!nameless) fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        set_error(error, "cannot write", tmp, errno);
        return false;
    }
    bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    if (ok && nameless) {
        // A name left by an older run without nameless files, or by a kill in the moment
        // between naming and renaming, is in the way of the link.
        ::unlink(tmp.c_str());
        if (!name_nameless(fd, tmp)) {
            ok = false;
            err = errno;
        }
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        set_error(error, "cannot write", tmp, err);
        ::unlink(tmp.c_str());
        return false;
    }
    if (before_replace) before_replace();
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        set_error(error, "cannot replace", path, errno);
        ::unlink(tmp.c_str());
        return false;
    }
    sync_dir(dir);
    return true;
}

}  // namespace zul
