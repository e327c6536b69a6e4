// The ways the game can start, one row each: the option that asks for it, which files the kit
// uses, and what runs. The program entry picks the row before the kit opens (it decides the save
// and event files) and runs a row's `before_game` instead of the game; the main scene runs a
// row's `in_scene` once it is in the tree.
//
// Which row wins when several are named: the lowest rank; among rows of the same rank the one
// named first. So a fight file beats the self-check, which beats the menu screenshot and the
// autoplay driver (whichever comes first), which beat going straight into play.
#pragma once
#include <string>
#include <vector>

#include "engine/core/cli.h"

namespace zul {

class FolderLock;
class Main;

enum class StartModeId { NORMAL, PLAY, MENUSHOT, AUTOTEST, SIMTEST, FIGHT };

// The kit's files in a mode: the player's own save and usage log; the driver's own save (wiped
// at its start) and log; or the player's save only read, with a developer log.
enum class ModeFiles { PLAYER, DRIVER, READ_ONLY };

struct StartMode {
    StartModeId id;
    const char* option;  // the key that asks for it ("" for the normal start)
    CliForm form;
    int rank;
    ModeFiles files;
    const char* what;  // one line for people: what runs
    // Runs instead of the game, after the content is loaded; returns the exit code.
    int (*before_game)(const std::string& value) = nullptr;
    // Starts the mode in the main scene; true when a developer mode took the scene over.
    bool (*in_scene)(Main& main, const CommandLine& cl, const CliOption* option) = nullptr;
};

const std::vector<StartMode>& start_modes();

struct ChosenStart {
    const StartMode* mode = nullptr;  // never null: the normal start when nothing else is named
    const CliOption* option = nullptr;  // the option that asked for it (null for the normal start)
    std::string value() const { return option ? option->value : std::string(); }
};
ChosenStart choose_start_mode(const CommandLine& cl);

// Takes the lock on the user folder's files the mode writes: the player's (save, settings, event
// log) in the player's modes, the driver's own save and log for the driver (so a driver may run
// beside the player's game, but not beside another driver on the same folder); the modes that
// only read the save write none of those files and take no lock. False, after one line on
// standard error naming the folder, when another running copy holds the lock. A lock that
// cannot be made (a read-only folder) is told and the start goes on: nothing can be written
// there for two copies to overwrite.
bool lock_user_folder(const StartMode& mode, const std::string& user_dir, FolderLock& lock);

// The developer options that write files (--menushot=, the driver's --shots= with its names,
// and the ZUL_EVENTS_FILE override) may not write over one of the user folder's own files: the
// save and its backup, the settings, the event logs, the remote configuration, the locks, and
// any file named after them ("save.json.tmp", "save.json.corrupt-..."). The check is made on
// the resolved folder, so another spelling or a link to the user folder is caught too. Returns
// the one line that refuses the run, or "" when every such path is allowed.
std::string refused_output_path(const CommandLine& cl, const std::string& user_dir);

// Every option the game itself reads (the modes' and the others), with how each is written.
const std::vector<KnownOption>& game_options();

}  // namespace zul
