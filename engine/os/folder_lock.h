// One running copy per folder: a lock file in the folder, held with an exclusive advisory lock
// (flock) for as long as the holder lives. The system releases the lock when the process ends
// however it ends, so the file a crashed run leaves behind is simply taken over by the next one.
// The file holds the holder's process id, for the message the next copy gives. The browser
// build has no second copy to guard against (a second tab is refused by the page itself), so
// there taking the lock always succeeds.
#pragma once
#include <string>

namespace zul {

class FolderLock {
public:
    enum class Result {
        TAKEN,        // this process holds the folder now
        HELD,         // another running process holds it
        UNAVAILABLE,  // no lock could be made (a read-only folder, no folder): nothing is held
    };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock file dir/name without waiting. *detail says who holds it (HELD) or why no
    // lock could be made (UNAVAILABLE), in one line.
    Result take(const std::string& dir, const std::string& name, std::string* detail = nullptr);
    // Lets go of the lock (the destructor does too).
    void release();
    bool held() const { return _fd >= 0; }

private:
    int _fd = -1;
};

}  // namespace zul
