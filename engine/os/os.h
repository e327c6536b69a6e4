// What the operating system gives the game: the user's command-line arguments (without the
// engine's own options), the folder for player data, console lines, and the display facts.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/cli.h"

namespace zul {

// Engine options are read by the engine and never reach the game:
//   --headless      no window and no GL context; frames run back to back
//   --res=DIR       the resource root
struct LaunchOptions {
    bool headless = false;
    std::string res_dir;
    std::vector<std::string> user_args;
};
LaunchOptions parse_launch_options(int argc, char** argv);
// The same from a command line read another way (a web page's address gives key/value pairs).
LaunchOptions launch_options_from(const CommandLine& cl);
// The pairs of a page address as the page hands them over: a JSON array of [key, value] string
// pairs, in the address's order (`?autotest=20&seed=1` -> [["autotest","20"],["seed","1"]]).
// Anything else in the text is skipped; text that is not such an array gives no pairs.
std::vector<std::pair<std::string, std::string>> page_option_pairs(const std::string& json_text);
// The engine's options as above, for reports of what a program does not understand (a
// misspelt engine option reaches the program's own arguments).
const std::vector<KnownOption>& engine_options();

// The user arguments of this run (set once at start-up by the program entry).
const std::vector<std::string>& user_args();
void set_user_args(std::vector<std::string> args);

// The folder for player data: $ZUL_USER_DIR, else $XDG_DATA_HOME/<folder>, else
// ~/.local/share/<folder>, where <folder> is the project's user_dir_name (project.json, see
// project_identity). Created on first use.
std::string user_dir();
// Creates a folder and its parents; true when it exists afterwards.
bool make_dirs(const std::string& path);

// Catches SIGTERM and SIGINT (also for the window library, which is told to leave them alone):
// the frame loop then ends the run the normal way, writing what is pending. Called once at
// start-up, before the display opens.
void install_quit_signal_handlers();
// The signal that asked the program to stop (SIGTERM or SIGINT), or 0 when none arrived.
int quit_signal_received();

// True when a web address may be handed to the browser: http or https with a host, and no
// spaces, control characters, quotes, backslashes, angle brackets or backticks anywhere (the
// one filter for every address the program opens, whoever supplied it).
bool is_openable_url(const std::string& url);
// Hands an openable web address to the desktop's URL launcher (`xdg-open`, looked up on PATH),
// as one argument and never through a shell. False for an address that is not openable, when no
// launcher could be started, or when it ends with a failure within a moment (1.5 s; one line on
// standard error says so); true when it succeeded, or is still running after that moment (a
// later failure is still told on standard error).
bool open_web_address(const std::string& url);

// Makes the files just written in the user folder last: nothing on the desktop (a finished
// atomic write is already on disk); in the browser the folder lives in memory over IndexedDB
// and this starts copying it there (one copy at a time, the newest state always last).
void sync_user_folder();

// A short vibration of the device (feedback for a player's action) where it has one the
// program may use: a phone's browser. Nothing on the desktop.
bool device_can_vibrate();
void vibrate_device(int ms);

// Hands a text file to the player: the browser downloads it under `name`; the desktop writes it
// into the user folder. where: what the player finds it under (the download's name, the path).
bool offer_text_file(const std::string& name, const std::string& text, std::string* where, std::string* error);
// Asks the player for a text file: the browser shows its file picker and calls `done` with the
// chosen file's text later, between frames (never when nothing was chosen). False where files
// are not picked this way (the desktop reads them from the user folder).
bool pick_text_file(std::function<void(std::string text)> done);

// One line on standard output, flushed at once (developer modes and tools only).
void print_line(const std::string& line);
// One line on standard error.
void print_error(const std::string& line);

}  // namespace zul
