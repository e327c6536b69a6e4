// Crash test of the save: plays the game window-less on a private user folder and stops it at
// random moments, mostly with SIGKILL (from a few milliseconds to seconds, so some kills land
// inside a save write), sometimes with SIGTERM (the quit path). After every stop the save is
// loaded with the game's own loader, exactly as the next start does, and must be whole, never
// the defaults while a save existed, never older than a version seen on disk before the stop,
// and (while the fast driver plays, which changes the record every frame) at most the save
// interval plus a margin old. Two kinds of play: the fast autoplay driver on its own save, and
// normal play ("--play") on the player's save.json, which later runs continue.
//
// Before the random stops, a few set cases run once each on the player's save: a save whose
// record is missing or not a map (the backup must take its place and stay good), two copies on
// one folder (the second must stop with exit code 1), a full disk (through the write fault hook:
// the run must say so, keep the files and save again once the disk has room), a named pipe in
// the place of each file the game reads (the start must not hang), and a save of many large
// maps (refused at once). They take a few seconds of the time given.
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

// Starts the game on the folder with its error output in err_file and the extra environment.
pid_t start_with(const Options& opt, std::vector<std::string> args, const std::string& dir, const std::string& err_file,
                 const std::vector<std::pair<std::string, std::string>>& env = {}) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setenv("ZUL_USER_DIR", dir.c_str(), 1);
    setenv("ZUL_RES", opt.res.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("ZUL_EVENTS_FILE");
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    const int err_fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (null_fd >= 0) dup2(null_fd, 1);
    if (err_fd >= 0) dup2(err_fd, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(opt.binary.c_str()));
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(opt.binary.c_str(), argv.data());
    _exit(127);
}

pid_t start_game(const Options& opt, const Kind& kind, const std::string& dir, uint64_t seed) {
    std::vector<std::string> args = kind.args;
    args.push_back("--seed=" + std::to_string(seed));
    return start_with(opt, args, dir, dir + "/last_run.err");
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
    save.record_key = "g";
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


// ---- the set cases ------------------------------------------------------------------------

std::string read_text(const std::string& path) {
    std::string text;
    read_file_bounded(path, text, 64u << 20);
    return text;
}

void write_text(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Waits up to limit seconds for the condition, checking every 20 ms.
template <class F>
bool wait_until(double limit, F&& done) {
    const double until = wall_now() + limit;
    while (wall_now() < until) {
        if (done()) return true;
        usleep(20000);
    }
    return done();
}

// The wait status of a process that should end within limit seconds; -1 (after a SIGKILL) when
// it did not.
int wait_exit(pid_t pid, double limit) {
    int status = 0;
    if (wait_until(limit, [&] { return waitpid(pid, &status, WNOHANG) == pid; })) return status;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// Ends a run the normal way; "" when it ended with the stop request's exit code.
std::string stop(pid_t pid) {
    kill(pid, SIGTERM);
    const int status = wait_exit(pid, 20.0);
    if (status == -1) return "the run did not end after a stop request";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 128 + SIGTERM) return "a stop request ended the run badly";
    return "";
}

// The save the next start loads (the game's own loader, with the player's record).
SaveData load_player_save(const std::string& dir) {
    SaveData save(dir, "save.json");
    save.record_key = "g";
    save.read_only = true;
    save.load();
    return save;
}

int corrupt_count(const std::string& dir) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) ++n;
    return n;
}

// A folder with a save and a backup of some progress: a short normal run played on it.
std::string prepared_folder(const std::string& base, const std::string& name) {
    const std::string dir = base + "/" + name;
    std::filesystem::create_directories(dir);
    write_text(dir + "/save.json", R"({"g": {"coins": 5000, "stats": {"won": 10, "lost": 2, "sold": 3}}})");
    write_text(dir + "/save.json.bak", R"({"g": {"coins": 4000, "stats": {"won": 9, "lost": 2, "sold": 3}}})");
    return dir;
}

// A save whose record is missing or not a map: the backup takes its place, the damaged file is
// kept, and however many writes follow, the backup keeps a loaded record.
std::string case_record_missing(const Options& opt, const std::string& base) {
    const char* damages[] = {"{}", R"({"g": null})", R"({"g": []})", R"({"version": 2})",
                             R"({"g": {"coins": 5000, "stats": {"won": 10}}, "g": 0})"};
    int i = 0;
    for (const char* damage : damages) {
        const std::string dir = prepared_folder(base, "record_" + std::to_string(i++));
        write_text(dir + "/save.json", damage);
        const pid_t pid = start_with(opt, {"--headless", "--play"}, dir, dir + "/run.err");
        // a few saves' worth of play (each write would have rotated the backup before)
        usleep(2500000);
        if (const std::string bad = stop(pid); !bad.empty()) return std::string(damage) + ": " + bad;
        const std::string err = read_text(dir + "/run.err");
        if (err.find("restored from the backup") == std::string::npos) return std::string(damage) + ": no recovery was told";
        if (corrupt_count(dir) != 1) return std::string(damage) + ": the damaged file was not kept aside";
        SaveData save = load_player_save(dir);
        if (!save.moved_aside().empty() || save.found_damage()) return std::string(damage) + ": " + save.last_error();
        if (progress_of(save.data) < 14) return std::string(damage) + ": the backup's progress was lost";
        SaveData bak(dir, "save.json.bak");
        bak.record_key = "g";
        bak.read_only = true;
        Json doc;
        if (!bak.parse_loadable(read_text(dir + "/save.json.bak"), doc) || progress_of(doc) < 14)
            return std::string(damage) + ": the backup no longer holds the progress";
    }
    return "";
}

// Two copies on one folder: the second says which folder is in use and stops with exit code 1;
// a lock left by a kill is taken over.
std::string case_two_copies(const Options& opt, const std::string& base) {
    const std::string dir = prepared_folder(base, "two_copies");
    const pid_t first = start_with(opt, {"--headless", "--play"}, dir, dir + "/first.err");
    if (!wait_until(10.0, [&] { return !read_text(dir + "/play.lock").empty(); })) {
        kill(first, SIGKILL);
        waitpid(first, nullptr, 0);
        return "the first copy took no lock";
    }
    const pid_t second = start_with(opt, {"--headless", "--play"}, dir, dir + "/second.err");
    const int status = wait_exit(second, 15.0);
    const std::string err = read_text(dir + "/second.err");
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    if (status == -1) return "the second copy kept running";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) return "the second copy did not stop with exit code 1";
    if (err.find("is using the user folder " + dir) == std::string::npos) return "the second copy did not name the folder: " + err;
    // the killed first copy's lock is taken over
    const pid_t third = start_with(opt, {"--headless", "--play"}, dir, dir + "/third.err");
    const bool took = wait_until(10.0, [&] { return read_text(dir + "/play.lock") == std::to_string(third) + "\n"; });
    const std::string bad = stop(third);
    if (!took) return "a crashed copy's lock was not taken over";
    return bad;
}

// A full disk, through the write fault hook: the run tells it, changes neither the save nor its
// backup, and saves once the disk has room again.
std::string case_disk_full(const Options& opt, const std::string& base) {
    const std::string dir = prepared_folder(base, "disk_full");
    const std::string control = dir + "/fault";
    write_text(control, "ENOSPC save.json\n");
    const std::string before = read_text(dir + "/save.json"), bak_before = read_text(dir + "/save.json.bak");
    const pid_t pid = start_with(opt, {"--headless", "--play"}, dir, dir + "/run.err", {{"ZUL_TEST_WRITE_FAULT", control}});
    const bool told = wait_until(10.0, [&] {
        return read_text(dir + "/run.err").find("progress is not being saved") != std::string::npos;
    });
    usleep(1500000);  // a retry or two
    const bool kept = read_text(dir + "/save.json") == before && read_text(dir + "/save.json.bak") == bak_before;
    ::unlink(control.c_str());
    const bool again = wait_until(10.0, [&] {
        return read_text(dir + "/run.err").find("writing works again") != std::string::npos;
    });
    const std::string bad = stop(pid);
    if (!told) return "a full disk was not told: " + read_text(dir + "/run.err");
    if (!kept) return "a failed write changed the save or its backup";
    if (!again) return "the save was not written once the disk had room";
    if (!bad.empty()) return bad;
    SaveData save = load_player_save(dir);
    if (save.found_damage() || progress_of(save.data) < 15) return "progress was lost: " + save.last_error();
    return "";
}

// A named pipe in the place of each file the game reads: the start goes on without waiting on
// it, and the run ends normally.
std::string case_named_pipes(const Options& opt, const std::string& base) {
    for (const char* name : {"save.json", "save.json.bak", "settings.json", "events.jsonl", "remote.json"}) {
        const std::string dir = prepared_folder(base, std::string("pipe_") + name);
        const std::string path = dir + "/" + name;
        ::unlink(path.c_str());
        if (mkfifo(path.c_str(), 0644) != 0) return std::string("cannot make a pipe for ") + name;
        const pid_t pid = start_with(opt, {"--headless", "--play"}, dir, dir + "/run.err");
        // the start reached play: the lock is taken and a save was written (or recovered)
        const bool started = wait_until(10.0, [&] {
            struct stat st {};
            return ::stat((dir + "/save.json").c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime >= time(nullptr) - 20 &&
                   !read_text(dir + "/play.lock").empty();
        });
        const std::string bad = stop(pid);
        if (!bad.empty()) return std::string("a pipe as ") + name + ": " + bad;
        if (!started) return std::string("a pipe as ") + name + " held up the start";
        SaveData save = load_player_save(dir);
        if (save.found_damage()) return std::string("a pipe as ") + name + ": " + save.last_error();
    }
    return "";
}

// A save of many maps, each within the per-map bound: refused at once, the backup used.
std::string case_many_maps(const Options& opt, const std::string& base) {
    const std::string dir = prepared_folder(base, "many_maps");
    std::string text = R"({"g": {"coins": 1, "junk": [)";
    for (int m = 0; m < 60; ++m) {
        text += m ? ",{" : "{";
        for (int k = 0; k < 10000; ++k) text += (k ? ",\"k" : "\"k") + std::to_string(k) + "\":0";
        text += "}";
    }
    text += "]}}";
    write_text(dir + "/save.json", text);
    const double t0 = wall_now();
    const pid_t pid = start_with(opt, {"--headless", "--play"}, dir, dir + "/run.err");
    const bool recovered = wait_until(10.0, [&] {
        return read_text(dir + "/run.err").find("restored from the backup") != std::string::npos;
    });
    const double took = wall_now() - t0;
    const std::string bad = stop(pid);
    if (!recovered) return "the save of many maps was not refused: " + read_text(dir + "/run.err");
    if (!bad.empty()) return bad;
    std::printf("crashtest cases: a save of 60 maps of 10,000 keys refused and the backup used %.2f s after the start\n", took);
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
    const double cases_started = wall_now();
    // The set cases first, in their own folders; their time comes out of the random stops' share
    // (which keeps at least a quarter of the time given).
    {
        const std::string cases_dir = base + "/cases";
        std::filesystem::create_directories(cases_dir);
        const std::pair<const char*, std::string (*)(const Options&, const std::string&)> cases[] = {
            {"record missing or not a map", case_record_missing},
            {"two copies on one folder", case_two_copies},
            {"disk full", case_disk_full},
            {"named pipes in place of files", case_named_pipes},
            {"many maps", case_many_maps},
        };
        int case_failed = 0;
        for (const auto& [name, run] : cases) {
            const std::string why = run(opt, cases_dir);
            if (why.empty()) {
                ++passed;
            } else {
                ++failed;
                ++case_failed;
                std::printf("FAIL case %s: %s\n", name, why.c_str());
            }
        }
        std::printf("crashtest cases: %d of %zu passed in %.1f s\n", int(std::size(cases)) - case_failed, std::size(cases),
                    wall_now() - cases_started);
    }
    const double started = wall_now();
    const double stops_seconds = std::max(opt.seconds - (started - cases_started), opt.seconds / 4.0);
    for (size_t k = 0; k < kinds.size(); ++k) {
        const Kind& kind = kinds[k];
        const std::string dir = base + "/" + kind.name;
        std::filesystem::create_directories(dir);
        Tally tally;
        // each kind gets its share of the time
        const double until = started + stops_seconds * double(k + 1) / double(kinds.size());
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
