// File writing: temporary file, fsync, rename, fsync of the folder.
#include "engine/core/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

bool ensure_dir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return std::filesystem::is_directory(dir, ec);
}

void set_error(std::string* error, const std::string& what, const std::string& path, int err) {
    if (error) *error = what + " " + path + ": " + std::strerror(err);
}

}  // namespace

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
    if (path.empty()) {
        if (error) *error = "cannot write a file without a name";
        return false;
    }
    const std::string dir = parent_of(path);
    if (folder == MissingFolder::REFUSE) {
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) {
            if (error) *error = "no folder " + dir;
            return false;
        }
    } else if (!ensure_dir(dir)) {
        if (error) *error = "cannot create folder " + dir;
        return false;
    }
    const std::string tmp = path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        set_error(error, "cannot write", tmp, errno);
        return false;
    }
    bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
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
