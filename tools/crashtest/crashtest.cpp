// Crash test of the save: plays the game window-less on a private user folder and stops it at
// random moments, mostly with SIGKILL (from a few milliseconds to seconds, so some kills land
// inside a save write), sometimes with SIGTERM (the quit path). After every stop the save is
// loaded with the game's own loader, exactly as the next start does, and must be whole, never
// the defaults while a save existed, never older than a version seen on disk before the stop,
// and (while the fast driver plays, which changes the record every frame) at most the save
// interval plus a margin old. Two kinds of play: the fast autoplay driver on its own save, and
// normal play ("--play") on the player's save.json, which later runs continue.
//
//   zul_crashtest --binary=PATH --res=DIR [--seconds=S] [--tries=N] [--seed=N] [--max-kill-ms=MS]
//                 [--loss-limit=SEC] [--keep]
// Prints one line per kind of play and a last line "N passed, N failed"; exit code 0 when none
// failed.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "addons/vemo_core/save.h"
#include "engine/core/cli.h"
#include "engine/core/json_read.h"
#include "engine/core/rng.h"

using namespace zul;

namespace {

double wall_now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Modification time of a file in seconds (0 when missing).
double mtime_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0.0;
    return double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) * 1e-9;
}

// A fingerprint of what is at a path: inode, size and modification time.
struct FileStamp {
    ino_t ino = 0;
    off_t size = -1;
    double mtime = 0.0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stamp_of(const std::string& path) {
    struct stat st {};
    FileStamp s;
    if (::stat(path.c_str(), &st) != 0) return s;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) * 1e-9;
    return s;
}

// The record's progress: the sum of its counters (wins, losses, items sold), which only grow.
int64_t progress_of(const Json& doc) {
    int64_t sum = 0;
    const Json& stats = json_at(json_at(doc, "g"), "stats");
    if (stats.is_object())
        for (const auto& v : stats) sum += json_int(v);
    return sum;
}

struct Options {
    std::string binary;
    std::string res;
    double seconds = 60.0;
    int tries = 0;  // 0: as many as the seconds allow
    uint64_t seed = 1;
    double max_kill_ms = 3000.0;
    double loss_limit = 1.5;  // the one-second save interval plus a frame and a write under load
    bool keep = false;
};

struct Kind {
    const char* name;
    std::vector<std::string> args;
    std::string file;       // the save file this kind of play writes
    bool always_dirty;      // the record changes every frame, so a save's age is the loss
    bool continues;         // the next run goes on from this run's save
};

struct Tally {
    int tries = 0, kills = 0, quits = 0, recoveries = 0, passed = 0, failed = 0, never_saved = 0;
    double worst_loss = 0.0;
    int64_t last_progress = 0;
};

pid_t start_game(const Options& opt, const Kind& kind, const std::string& dir, uint64_t seed) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setenv("ZUL_USER_DIR", dir.c_str(), 1);
    setenv("ZUL_RES", opt.res.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    const int err_fd = ::open((dir + "/last_run.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (null_fd >= 0) dup2(null_fd, 1);
    if (err_fd >= 0) dup2(err_fd, 2);
    std::vector<std::string> args = kind.args;
    args.push_back("--seed=" + std::to_string(seed));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(opt.binary.c_str()));
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(opt.binary.c_str(), argv.data());
    _exit(127);
}

// One run: start, watch the save on disk, stop it, then check what the next start loads.
// Returns an empty text when the run passed, else what went wrong.
std::string one_try(const Options& opt, const Kind& kind, const std::string& dir, Rng& rng, Tally& tally) {
    const std::string path = dir + "/" + kind.file;
    const bool quit = rng.randf() < 0.15;  // some runs end the normal way
    // Log-uniform from 2 ms to the maximum: short kills land in start-up and in the first writes.
    const double delay = 0.002 * std::pow(opt.max_kill_ms / 2.0, rng.randf());
    const double start = wall_now();
    const pid_t pid = start_game(opt, kind, dir, opt.seed * 1000003u + uint64_t(tally.tries));
    if (pid < 0) return "cannot start the game";

    // The main file is replaced whole by a rename, so every version seen must read back whole.
    FileStamp seen;
    int64_t seen_progress = -1;  // the newest version seen during this run
    std::string problem;
    while (wall_now() - start < delay) {
        const FileStamp now = stamp_of(path);
        if (now.size >= 0 && !(now == seen)) {
            std::string text;
            Json doc;
            if (read_file_bounded(path, text) && stamp_of(path) == now) {
                if (!json_parse(text, doc) || !doc.is_object()) problem = "a torn save was seen on disk";
                seen = now;
                // a run that starts over (the driver wipes its save) is held only to its own versions
                if (kind.continues || now.mtime >= start) seen_progress = progress_of(doc);
            }
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return "the game ended by itself (see " + dir + "/last_run.err)";
        usleep(2000);
    }
    const double stop_time = wall_now();
    kill(pid, quit ? SIGTERM : SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ++tally.tries;
    if (quit) {
        ++tally.quits;
        // a stop request before the game has set its handler up ends it like a kill
        if (WIFEXITED(status) && WEXITSTATUS(status) != 128 + SIGTERM && problem.empty())
            problem = "a quit request ended with exit code " + std::to_string(WEXITSTATUS(status));
    } else {
        ++tally.kills;
    }
    if (!problem.empty()) return problem;

    // What the next start loads: the game's own loader on the folder as the kill left it.
    const double main_mtime = mtime_of(path);
    const double bak_mtime = mtime_of(path + ".bak");
    const bool existed = main_mtime > 0.0 || bak_mtime > 0.0;
    SaveData save(dir, kind.file);
    save.load();
    if (save.loaded_from_backup()) ++tally.recoveries;
    if (!save.moved_aside().empty()) return "a stop damaged the save: " + save.last_error();
    if (existed && !json_at(save.data, "g").is_object()) return "a save existed but the defaults were loaded";
    const int64_t loaded = progress_of(save.data);
    if (seen_progress >= 0 && loaded < seen_progress)
        return "the loaded save (progress " + std::to_string(loaded) + ") is older than one seen on disk (" +
               std::to_string(seen_progress) + ")";
    if (kind.continues && loaded < tally.last_progress)
        return "progress went back from " + std::to_string(tally.last_progress) + " to " + std::to_string(loaded);
    tally.last_progress = std::max(tally.last_progress, loaded);

    // The loss: how old the loaded version was when the game stopped. Only a version written
    // by this run counts (before its first write, the run had played nothing worth saving).
    const double loaded_mtime = save.loaded_from_backup() ? bak_mtime : main_mtime;
    if (loaded_mtime >= start) {
        const double loss = std::max(0.0, stop_time - loaded_mtime);
        if (kind.always_dirty) {
            tally.worst_loss = std::max(tally.worst_loss, loss);
            if (loss > opt.loss_limit) return "lost " + std::to_string(loss) + " s of play";
        }
    } else {
        ++tally.never_saved;
    }
    // A save the loader recovered is written back by the next start; leave the folder as the
    // kill left it apart from what the loader itself did.
    return "";
}

bool parse_options(int argc, char** argv, Options& opt) {
    const CommandLine cl = CommandLine::from_argv(argc, argv);
    const std::vector<std::string> problems = cl.problems({{"binary"}, {"res"}, {"seconds"}, {"tries"}, {"seed"},
                                                           {"max-kill-ms"}, {"loss-limit"}, {"keep", CliForm::FLAG}});
    if (!problems.empty()) {
        std::fprintf(stderr, "crashtest: %s\n", problems.front().c_str());
        return false;
    }
    opt.binary = cl.value("binary", opt.binary);
    opt.res = cl.value("res", opt.res);
    opt.keep = cl.flag("keep");
    int64_t tries = opt.tries;
    std::string error;
    if (!cl.read_real("seconds", opt.seconds, error) || !cl.read_int("tries", tries, error) ||
        !cl.read_uint("seed", opt.seed, error) || !cl.read_real("max-kill-ms", opt.max_kill_ms, error) ||
        !cl.read_real("loss-limit", opt.loss_limit, error)) {
        std::fprintf(stderr, "crashtest: %s\n", error.c_str());
        return false;
    }
    opt.tries = int(std::clamp<int64_t>(tries, 0, 1000000));
    opt.max_kill_ms = std::max(3.0, opt.max_kill_ms);
    if (opt.binary.empty() || opt.res.empty()) {
        std::fprintf(stderr, "crashtest: --binary=PATH and --res=DIR are needed\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parse_options(argc, argv, opt)) return 2;
    char tmpl[] = "/tmp/zul_crashtest_XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) {
        std::fprintf(stderr, "crashtest: cannot make a folder in /tmp\n");
        return 2;
    }
    const std::string base = made;
    const std::vector<Kind> kinds = {
        {"driver", {"--headless", "--autotest=100000"}, "autotest_save.json", true, false},
        {"play", {"--headless", "--play"}, "save.json", false, true},
    };
    Rng rng(opt.seed);
    int passed = 0, failed = 0;
    const double started = wall_now();
    for (size_t k = 0; k < kinds.size(); ++k) {
        const Kind& kind = kinds[k];
        const std::string dir = base + "/" + kind.name;
        std::filesystem::create_directories(dir);
        Tally tally;
        // each kind gets its share of the time
        const double until = started + opt.seconds * double(k + 1) / double(kinds.size());
        while (opt.tries > 0 ? tally.tries < opt.tries : wall_now() < until) {
            const std::string why = one_try(opt, kind, dir, rng, tally);
            if (why.empty()) {
                ++tally.passed;
            } else {
                ++tally.failed;
                std::printf("FAIL %s try %d: %s\n", kind.name, tally.tries, why.c_str());
                if (tally.tries == 0) break;  // the game cannot even start: no use going on
            }
        }
        std::printf("crashtest %s: tries=%d kills=%d quits=%d recoveries_from_backup=%d stopped_before_first_save=%d "
                    "worst_loss=%.3fs progress=%lld\n",
                    kind.name, tally.tries, tally.kills, tally.quits, tally.recoveries, tally.never_saved,
                    tally.worst_loss, static_cast<long long>(tally.last_progress));
        passed += tally.passed;
        failed += tally.failed;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    if (!opt.keep && failed == 0) std::filesystem::remove_all(base);
    else std::printf("folders kept in %s\n", base.c_str());
    return failed == 0 ? 0 : 1;
}
