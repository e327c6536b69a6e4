// File writing: the one way the program replaces a file. The bytes go to a temporary file in the
// same folder (created when missing), are flushed and synced, renamed over the file, and the
// folder is synced, so a crash or a full disk leaves either the old file or the new one, never
// half of either. Where the system allows it the temporary file has no name until it is
// complete, so a kill during the write leaves nothing behind; elsewhere it is "<path>.tmp",
// which the owners of the user folder's files clear at their next start. Every file the game, the kit and the engine write (save, settings, screenshots
// and their interface trees) goes through here; the append-only event log is the one exception.
// Where the user folder needs a further step to last (the browser build), the kit's owners of
// those files call the platform's sync_user_folder() after their writes.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace zul {

// What happens when the file's folder does not exist: the kit's files make it (a fresh user
// folder); screenshots and their interface trees refuse, since their folder is the caller's.
enum class MissingFolder { CREATE, REFUSE };

// Why a write failed: a one-line message and the system's error number (0 when the failure
// had no error number of its own).
struct WriteError {
    std::string message;
    int code = 0;
};

// What a failed write means for the player, from its error number.
enum class WriteTrouble { NONE, DISK_FULL, READ_ONLY, OTHER };
WriteTrouble write_trouble_of(int code);

// Replaces the file at path with bytes. False with a one-line message in *error when any step
// fails; the old file is then untouched and no temporary file is left behind.
bool write_file_atomic(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                       MissingFolder folder = MissingFolder::CREATE);

// The same, with a step run once the new bytes are safely in the temporary file and right
// before they replace the file (the save makes its backup of the old file there).
bool write_file_atomic(const std::string& path, std::string_view bytes, std::string* error,
                       const std::function<void()>& before_replace, MissingFolder folder = MissingFolder::CREATE);
// The same, telling the error number too.
bool write_file_atomic(const std::string& path, std::string_view bytes, WriteError& error,
                       const std::function<void()>& before_replace = {}, MissingFolder folder = MissingFolder::CREATE);

// A test hook for failing writes in a running program: when the environment variable
// ZUL_TEST_WRITE_FAULT names a file, and its first line holds an error name (ENOSPC, EDQUOT,
// EROFS, EACCES or EIO), every write to a path fails with that error until the file is removed
// or emptied; "ENOSPC save.json" fails only the paths that contain "save.json". Returns the
// error number for a write to path, 0 for none. Without the variable nothing is read.
int injected_write_fault(const std::string& path);

// Makes the renames and removals already done inside a folder last through a power cut (the
// folder's own fsync). The writer above calls it after its rename; whoever renames a file
// another way (the save moving a damaged file aside) calls it too. False when the folder cannot
// be opened or synced; what was renamed stays renamed either way.
bool sync_dir(const std::string& dir);

}  // namespace zul
