/*
 * Turns the command line into one way of starting. A static table ties each option to a rank, to a
 * class of files and to the function that runs the mode; choose_start_mode picks a row, and
 * lock_user_folder reads that row's file class to decide which lock to take, if any.
 * refused_output_path works from the command line itself and compares the output paths with the
 * user folder's own names. game_options builds on the same table, so a mode's option is declared
 * in one place.
 */
#include "scripts/start_modes.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/os/folder_lock.h"
#include "engine/ui/ui_snapshot.h"
#include "engine/os/os.h"
#include "scripts/arena.h"
#include "scripts/battle_sim.h"
#include "scripts/bot.h"
#include "scripts/main.h"
#include "scripts/screenshot.h"
#include "scripts/ui.h"

namespace zul {

namespace {

// The driver's values end at a further "=" ("--autotest=12.5=9" runs 12.5 s).
std::string first_field(const std::string& value) { return value.substr(0, value.find('=')); }

// A number read from the start of the text; text that is not a number counts as 0 (the driver's
// time limit and screenshot times have always been read this way).
double leading_number(const std::string& text) {
    // strtod leaves end at the start of the text when it converts nothing, which tells "abc" from
    // a real "0". Trailing text is ignored, so "12.5s" gives 12.5.
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? 0.0 : v;
}

bool start_menu(Main& main, const CommandLine&, const CliOption*) {
    main.to_menu();
    return false;
}

// As the Play button does, on the player's own save (what the crash test plays when it tests
// the player's save).
bool start_play(Main& main, const CommandLine&, const CliOption*) {
    main.to_menu();
    main.start_play();
    return false;
}

// The failure count is both printed and used as the exit code, so a script can read either one.
bool start_simtest(Main& main, const CommandLine&, const CliOption*) {
    const int fails = BattleSim::self_test();
    print_line("SIMTEST fails=" + std::to_string(fails));
    if (main.tree()) main.tree()->quit(fails);
    return true;
}

bool start_menushot(Main& main, const CommandLine&, const CliOption* option) {
    main.to_menu();
    // The scene and path are passed as parameters, not captured: a coroutine copies its parameters
    // into its frame, while captures would die with the temporary lambda at its first suspension.
    spawn([](Main* self, std::string out) -> Task<void> {
        // The menu gets 1.8 s to settle, then one more drawn frame is awaited, because save_shot
        // stores the last frame drawn.
        co_await wait(self, 1.8);
        co_await frame_drawn();
        save_shot(out, true);
        if (self->tree()) self->tree()->quit(0);
    }(&main, option->value));
    return true;
}

// The autoplay driver with its options, read in order (a later one wins).
bool start_autotest(Main& main, const CommandLine& cl, const CliOption* option) {
    auto driver = std::make_unique<ZulBot>();
    driver->main = &main;
    // A bare --autotest leaves the driver's own default time limit in place.
    if (option->has_value) driver->limit_sec = leading_number(first_field(option->value));
    bool nohud = false;
    for (const CliOption& o : cl.options()) {
        if (o.key == "shots" && o.has_value) {
            driver->shot_dir = first_field(o.value);
        } else if (o.key == "shot-times" && o.has_value) {
            // A given list replaces the times held so far, both the defaults and those of an
            // earlier --shot-times.
            driver->shot_times.clear();
            const std::string list = first_field(o.value);
            size_t start = 0;
            // Empty items are skipped: "3,,8," gives 3 and 8. After the trailing comma start
            // equals the list's size, which find and substr both accept, and the loop then ends as
            // no comma is left.
            while (start <= list.size()) {
                const size_t comma = list.find(',', start);
                const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!item.empty()) driver->shot_times.push_back(leading_number(item));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (o.key == "shot-ext" && o.has_value) {
            driver->shot_ext = first_field(o.value);
        } else if (o.key == "shot-prefix" && o.has_value) {
            driver->shot_prefix = first_field(o.value);
        } else if (o.key == "nohud" && !o.has_value) {
            nohud = true;
        } else if (o.key == "media" && !o.has_value) {
            driver->media = true;
        } else if (o.key == "open" && o.has_value) {
            // Taken whole, unlike the values cut by first_field, so it may itself contain "=".
            driver->open_ui = o.value;
        } else if (o.key == "person" && !o.has_value) {
            driver->person = true;
        }
    }
    if (nohud) {
        main.ui->hide_all = true;
        main.arena->centered = true;
        main.arena->set_camera_portrait(main.arena->portrait_cam);
    }
    // Fast running is for unattended runs: it needs a headless display and is off as soon as media
    // or a screenshot folder is asked for. It is worked out after the loop, so the order of the
    // options does not matter.
    main.fast = main.headless_display && !driver->media && driver->shot_dir.empty();
    main.arena->fast = main.fast;
    // The driver starts play as it enters the tree: Main must know it before then, so that the
    // first stage is reported to it and no income popup opens under it.
    main.bot = driver.get();
    // The tree takes ownership here. main.bot keeps the plain pointer, which the move leaves
    // valid, but driver itself is empty from now on.
    main.add_child(std::move(driver));
    return true;
}

// The written form counts as well as the key: "--play=1" does not select the FLAG row "play", and
// a bare "--menushot" does not select its VALUE row. FLAG_OR_VALUE accepts both.
bool fits(const StartMode& m, const CliOption& o) {
    if (o.key != m.option) return false;
    if (m.form == CliForm::FLAG) return !o.has_value;
    if (m.form == CliForm::VALUE) return o.has_value;
    return true;
}

}  // namespace

// The normal start must stay the last row with the highest rank, as choose_start_mode begins from
// modes.back() and replaces it only by a lower rank. The table is static because ChosenStart keeps
// a pointer to a row.
const std::vector<StartMode>& start_modes() {
    static const std::vector<StartMode> modes = {
        {StartModeId::FIGHT, "fight", CliForm::VALUE, 0, ModeFiles::READ_ONLY,
         "simulate the fight described in a JSON file and print the result as JSON", run_fight_file, start_menu},
        {StartModeId::SIMTEST, "simtest", CliForm::FLAG, 1, ModeFiles::READ_ONLY,
         "the battle rules' self-check: print SIMTEST fails=N, exit with N", nullptr, start_simtest},
        {StartModeId::MENUSHOT, "menushot", CliForm::VALUE, 2, ModeFiles::READ_ONLY,
         "show the menu, save one PNG screenshot, quit", nullptr, start_menushot},
        {StartModeId::AUTOTEST, "autotest", CliForm::FLAG_OR_VALUE, 2, ModeFiles::DRIVER,
         "the autoplay driver on its own save", nullptr, start_autotest},
        {StartModeId::PLAY, "play", CliForm::FLAG, 3, ModeFiles::PLAYER,
         "from the menu straight into the campaign", nullptr, start_play},
        {StartModeId::NORMAL, "", CliForm::FLAG, 4, ModeFiles::PLAYER, "the main menu", nullptr, start_menu},
    };
    return modes;
}

// The strict comparison keeps the earlier option on a tie: "--autotest --menushot=a.png" has two
// options of rank 2 and starts the driver. Adding "--simtest" anywhere wins with rank 1. The empty
// option of the normal start is skipped, so it cannot be matched by name.
ChosenStart choose_start_mode(const CommandLine& cl) {
    const std::vector<StartMode>& modes = start_modes();
    ChosenStart best;
    best.mode = &modes.back();
    for (const CliOption& o : cl.options())
        for (const StartMode& m : modes)
            if (m.option[0] != '\0' && fits(m, o) && m.rank < best.mode->rank) {
                best.mode = &m;
                best.option = &o;
            }
    return best;
}

namespace {

// The files the game keeps in the user folder (the kit's for the player, the driver and the
// developer modes, and the locks above); a name equal to one or beginning with one and a dot
// belongs to it.
const char* const USER_FOLDER_FILES[] = {"save.json",        "settings.json",       "events.jsonl",
                                         "autotest_save.json", "autotest_events.jsonl", "dev_events.jsonl",
                                         "remote.json",      "play.lock",           "autotest.lock"};
bool is_event_log(const std::string& name) { return name.ends_with(".jsonl"); }

// The user folder's own file that path would write, or "" when it is none. Event logs count
// only when events_too is set (the events override is meant to write one).
std::string own_file_at(const std::string& path, const std::string& user_dir, bool events_too) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // weakly_canonical resolves links in the part of the path that exists and normalises the rest,
    // so a file not yet created can be compared too.
    const fs::path target = fs::weakly_canonical(fs::absolute(fs::path(path), ec), ec);
    const fs::path folder = fs::weakly_canonical(fs::absolute(fs::path(user_dir), ec), ec);
    // Only names directly in the folder count; a file in a subfolder such as "screenshots" passes.
    if (target.parent_path() != folder) return "";
    const std::string name = target.filename().string();
    for (const char* own : USER_FOLDER_FILES) {
        const std::string base = own;
        // The search is anchored at position 0 and includes the dot: "save.json.tmp" belongs to
        // "save.json", while "save.jsonx" and "my-save.json" do not.
        if (name != base && name.rfind(base + ".", 0) != 0) continue;
        // The test is on the base name, so with events_too false "events.jsonl.old" passes along
        // with "events.jsonl".
        if (!events_too && is_event_log(base)) continue;
        return name;
    }
    return "";
}

std::string refusal(const std::string& what, const std::string& path, const std::string& file, const std::string& user_dir) {
    return what + path + " would write over " + file + " in the user folder " + user_dir +
           "; refused (choose a path outside the player's files)";
}

}  // namespace

std::string refused_output_path(const CommandLine& cl, const std::string& user_dir) {
    // Each --menushot is checked, even one that would lose to another mode. Both the image and the
    // interface file beside it are tested.
    for (const CliOption* o : cl.all("menushot")) {
        if (!o->has_value) continue;
        for (const std::string& p : {o->value, ui_snapshot_path(o->value)})
            if (const std::string own = own_file_at(p, user_dir, true); !own.empty())
                return refusal("--menushot=", o->value, own, user_dir);
    }
    // The driver's pictures: <dir>/<prefix>NN.<ext> and the interface tree beside each.
    std::string dir, prefix, ext = "jpg";
    // Collected the way start_autotest reads them, cut at "=" and with the last one winning, so
    // the path tested matches the driver's options. Keep the two in step.
    for (const CliOption& o : cl.options()) {
        if (!o.has_value) continue;
        if (o.key == "shots") dir = first_field(o.value);
        if (o.key == "shot-prefix") prefix = first_field(o.value);
        if (o.key == "shot-ext") ext = first_field(o.value) == "png" ? "png" : "jpg";
    }
    if (!dir.empty()) {
        // Number 00 stands for the whole series: no protected name contains a digit, so the other
        // numbers give the same answer. In the user folder, the prefix "save.json." yields
        // "save.json.00.jpg", which is refused.
        const std::string shot = (std::filesystem::path(dir) / (prefix + "00." + ext)).string();
        for (const std::string& p : {shot, ui_snapshot_path(shot)})
            if (const std::string own = own_file_at(p, user_dir, true); !own.empty())
                return refusal("--shots=", dir, own, user_dir);
    }
    // An empty variable counts as unset. Event logs are allowed here, but the save, settings and
    // locks are still refused.
    if (const char* events = std::getenv("ZUL_EVENTS_FILE"); events && *events)
        if (const std::string own = own_file_at(events, user_dir, false); !own.empty())
            return refusal("ZUL_EVENTS_FILE=", events, own, user_dir);
    return "";
}

bool lock_user_folder(const StartMode& mode, const std::string& user_dir, FolderLock& lock) {
    // Returning before any lock is taken lets a fight simulation or self-check run while the game
    // is open.
    if (mode.files == ModeFiles::READ_ONLY) return true;
    const char* name = mode.files == ModeFiles::DRIVER ? "autotest.lock" : "play.lock";
    std::string detail;
    switch (lock.take(user_dir, name, &detail)) {
        case FolderLock::Result::TAKEN:
            return true;
        case FolderLock::Result::HELD:
            print_error(std::string(mode.files == ModeFiles::DRIVER ? "another autoplay driver" : "another copy of the game") +
                        " (" + detail + ") is using the user folder " + user_dir +
                        "; close it first, or give this one another folder with ZUL_USER_DIR");
            return false;
        // Unlike a held lock, a lock that cannot be made does not stop the start; the player just
        // gets the warning.
        case FolderLock::Result::UNAVAILABLE:
            print_error("warning: " + detail + "; starting without a lock on the user folder");
            return true;
    }
    return true;
}

const std::vector<KnownOption>& game_options() {
    static const std::vector<KnownOption> options = [] {
        // The modes' options come from the table, so a new row is known here at once. An option
        // read elsewhere, such as in start_autotest, has to be added by hand to the list below.
        std::vector<KnownOption> list;
        for (const StartMode& m : start_modes())
            if (m.option[0] != '\0') list.push_back({m.option, m.form});
        const std::vector<KnownOption> others = {
            {"seed", CliForm::VALUE},        {"capture-size", CliForm::VALUE}, {"stats", CliForm::FLAG},
            {"frame-report", CliForm::FLAG}, {"shots", CliForm::VALUE},        {"shot-times", CliForm::VALUE},
            {"shot-ext", CliForm::VALUE},    {"shot-prefix", CliForm::VALUE},  {"nohud", CliForm::FLAG},
            {"media", CliForm::FLAG},        {"open", CliForm::VALUE},         {"person", CliForm::FLAG},
        };
        list.insert(list.end(), others.begin(), others.end());
        return list;
    }();
    return options;
}

}  // namespace zul
