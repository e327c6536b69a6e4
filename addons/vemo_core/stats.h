// Stats: usage events, one JSON line per event appended to events.jsonl in the user folder.
// The file is kept open and buffered (a fast autoplay sends thousands of events a second) and
// rotates to events.jsonl.1 at max_bytes (one older file is kept) so that it can never fill the
// disk. Setting ZUL_EVENTS_FILE sends events to that file instead, without rotation (for balance
// reports). Lines reach the disk when the buffer fills, on flush() and on destruction. Only a
// regular file is written (anything else in its place, such as a named pipe, drops the events
// instead of blocking).
#pragma once
#include <cstdio>
#include <string>

#include "engine/core/json_read.h"

namespace zul {

class UsageStats {
public:
    // path: the event file; max_bytes: rotation size (0: never rotate).
    UsageStats(std::string path, long max_bytes = 4L * 1024 * 1024);
    ~UsageStats();
    UsageStats(const UsageStats&) = delete;
    UsageStats& operator=(const UsageStats&) = delete;

    // Hands over one event: {"ev": name, "t": unix time, ...fields}. No result, no waiting.
    void ev(const std::string& name, const Json& fields);
    void flush();

    // The file events go to (after the ZUL_EVENTS_FILE override).
    const std::string& path() const { return _path; }
    // True when ZUL_EVENTS_FILE named the file: whoever asked wants every event (balance runs).
    bool every_event_asked() const { return _named; }

private:
    void _open();
    void _rotate();
    std::string _path;
    long _max_bytes = 0;
    long _bytes = 0;
    std::FILE* _file = nullptr;
    bool _open_failed = false;
    bool _told = false;
    bool _named = false;
};

inline UsageStats* Stats = nullptr;

}  // namespace zul
