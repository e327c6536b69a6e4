// Stats: the event log. One JSON line per event, written through a large stdio buffer.
#include "addons/vemo_core/stats.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/core/clock.h"
#include "engine/os/os.h"

namespace zul {

namespace {

constexpr size_t BUFFER_BYTES = 64 * 1024;

std::string parent_dir(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Opens the file for appending without waiting: a named pipe in its place would block the
// start for good, so only a regular file is taken. Null when it cannot be opened.
std::FILE* open_for_append(const std::string& path) {
    // Read-write: the last byte is read back to mend a torn line.
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "ab");
    if (!f) ::close(fd);
    return f;
}

// True when the file is empty or its last byte ends a line.
bool ends_with_newline(std::FILE* f, long size) {
    if (size <= 0) return true;
    char last = '\n';
    return ::pread(::fileno(f), &last, 1, off_t(size - 1)) != 1 || last == '\n';
}

}  // namespace

UsageStats::UsageStats(std::string path, long max_bytes) : _path(std::move(path)), _max_bytes(max_bytes) {
    const char* over = std::getenv("ZUL_EVENTS_FILE");
    if (over && *over) {
        _path = over;
        _max_bytes = 0;  // a file asked for by name is the caller's to manage
        _named = true;
    }
}

UsageStats::~UsageStats() {
    if (_file) std::fclose(_file);  // fclose flushes the buffer
}

// Opens the file for appending (the file is created on the first event, not before).
void UsageStats::_open() {
    if (_file) return;
    make_dirs(parent_dir(_path));
    _file = open_for_append(_path);
    if (!_file) {
        // Told once per run: something that is not a file stands where the log belongs.
        struct stat st {};
        if (!_told && ::stat(_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            print_error("events: " + _path + " is not a regular file; usage events are not logged");
            _told = true;
        }
        return;
    }
    std::setvbuf(_file, nullptr, _IOFBF, BUFFER_BYTES);
    struct stat st {};
    _bytes = (::fstat(::fileno(_file), &st) == 0) ? static_cast<long>(st.st_size) : 0;
    // A run that was killed may have left half a line at the end: end it, so the next event
    // starts a line of its own instead of being glued to the torn one.
    if (!ends_with_newline(_file, _bytes)) {
        std::fputc('\n', _file);
        ++_bytes;
    }
}

// Moves the full file to "<path>.1" (replacing the older one) and starts a new one.
void UsageStats::_rotate() {
    std::fclose(_file);
    _file = nullptr;
    const std::string old = _path + ".1";
    std::rename(_path.c_str(), old.c_str());
    _open();
}

void UsageStats::ev(const std::string& name, const Json& fields) {
    if (!_file) {
        if (_open_failed) return;
        _open();
        if (!_file) {
            _open_failed = true;  // tried again at the next flush(), not at every event
            return;
        }
    }
    // The head is written by hand and the fields dumped once: no copy of the fields is made.
    std::string line;
    line.reserve(96);
    line += "{\"ev\":";
    line += Json(name).dump(-1, ' ', false, Json::error_handler_t::replace);
    char t[40] = {};
    std::snprintf(t, sizeof t, ",\"t\":%.3f", unix_time());
    line += t;
    if (fields.is_object() && !fields.empty()) {
        if (fields.contains("ev") || fields.contains("t")) {
            Json rest = Json::object();  // the head's own keys are not repeated
            for (auto it = fields.begin(); it != fields.end(); ++it)
                if (it.key() != "ev" && it.key() != "t") rest[it.key()] = it.value();
            if (!rest.empty()) {
                const std::string body = rest.dump(-1, ' ', false, Json::error_handler_t::replace);
                line += ',';
                line.append(body, 1, std::string::npos);
            } else {
                line += '}';
            }
        } else {
            const std::string body = fields.dump(-1, ' ', false, Json::error_handler_t::replace);
            line += ',';
            line.append(body, 1, std::string::npos);  // the fields' text without its '{'
        }
    } else {
        line += '}';
    }
    line += '\n';

    const long size = static_cast<long>(line.size());
    if (_max_bytes > 0 && _bytes > 0 && _bytes + size > _max_bytes) {
        _rotate();
        if (!_file) return;
    }
    if (std::fwrite(line.data(), 1, line.size(), _file) == line.size()) _bytes += size;
}

void UsageStats::flush() {
    if (!_file && _open_failed) {
        _open_failed = false;
        _open();
        if (!_file) _open_failed = true;
    }
    if (!_file) return;
    std::fflush(_file);
    sync_user_folder();  // the browser's storage gets the new lines (nothing on the desktop)
}

}  // namespace zul
