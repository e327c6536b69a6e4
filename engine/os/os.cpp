#include "engine/os/os.h"

#ifndef __EMSCRIPTEN__
#include <SDL.h>
#endif

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

#include "engine/core/file_write.h"
#include "engine/core/json_read.h"
#include "engine/os/project_settings.h"

extern char** environ;

namespace zul {

namespace {
// How long opening a web address waits for the launcher to report.
constexpr int LAUNCHER_WAIT_MS = 1500;

volatile std::sig_atomic_t quit_signal = 0;

extern "C" void on_quit_signal(int sig) { quit_signal = sig; }

std::vector<std::string>& user_args_slot() {
    static std::vector<std::string> args;
    return args;
}
}  // namespace

LaunchOptions launch_options_from(const CommandLine& cl) {
    LaunchOptions opt;
    for (const CliOption& o : cl.options()) {
        if (o.key == "headless" && !o.has_value)
            opt.headless = true;
        else if (o.key == "res" && o.has_value)
            opt.res_dir = o.value;
        else
            opt.user_args.push_back(o.text);
    }
    return opt;
}

const std::vector<KnownOption>& engine_options() {
    static const std::vector<KnownOption> options = {{"headless", CliForm::FLAG}, {"res", CliForm::VALUE}};
    return options;
}

LaunchOptions parse_launch_options(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
    // In a page, argv is empty: the options are the pairs of the page's address, which the page
    // hands over as JSON in ZUL_PAGE_OPTIONS (web/pre.js).
    if (const char* page = std::getenv("ZUL_PAGE_OPTIONS"))
        return launch_options_from(CommandLine::from_pairs(page_option_pairs(page)));
#endif
    return launch_options_from(CommandLine::from_argv(argc, argv));
}

std::vector<std::pair<std::string, std::string>> page_option_pairs(const std::string& json_text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    const Json doc = Json::parse(json_text, nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) return pairs;
    for (const Json& p : doc) {
        if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string()) continue;
        pairs.emplace_back(p[0].get<std::string>(), p[1].get<std::string>());
    }
    return pairs;
}

void install_quit_signal_handlers() {
#ifndef __EMSCRIPTEN__
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
#endif
    struct sigaction sa {};
    sa.sa_handler = on_quit_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

#ifndef __EMSCRIPTEN__
void sync_user_folder() {}
bool device_can_vibrate() { return false; }
void vibrate_device(int) {}

bool offer_text_file(const std::string& name, const std::string& text, std::string* where, std::string* error) {
    // A plain file name only: the file lands in the user folder and nowhere else.
    if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') {
        if (error) *error = "not a plain file name: " + name;
        return false;
    }
    const std::string dir = user_dir();
    const std::string path = dir + "/" + name;
    if (!make_dirs(dir) || !write_file_atomic(path, text, error)) return false;
    if (where) *where = path;
    return true;
}

bool pick_text_file(std::function<void(std::string)>) { return false; }
#endif

int quit_signal_received() { return int(quit_signal); }

bool is_openable_url(const std::string& url) {
    auto starts_nocase = [&url](const char* prefix) {
        size_t i = 0;
        for (; prefix[i] != '\0'; ++i)
            if (i >= url.size() || std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    size_t host = 0;
    if (starts_nocase("https://"))
        host = 8;
    else if (starts_nocase("http://"))
        host = 7;
    else
        return false;
    if (host >= url.size() || url[host] == '/') return false;  // "http:///etc/passwd" has no host
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\\' || c == '<' || c == '>' || c == '`') return false;
    return true;
}

bool open_web_address(const std::string& url) {
    if (!is_openable_url(url)) return false;
    std::string program = "xdg-open";
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp reports a launcher that cannot be found or executed, unlike a fork-and-forget.
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // The launcher hands the address to the browser and exits at once; its exit code says
    // whether that worked (no browser, no handler for the address). Wait for it a moment.
    int status = 0;
    for (int waited_ms = 0; waited_ms < LAUNCHER_WAIT_MS; waited_ms += 10) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
            print_error("cannot open " + url + ": the launcher " + program + " failed (" +
                        (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                           : "signal " + std::to_string(WTERMSIG(status))) +
                        ")");
            return false;
        }
        if (done < 0) return true;  // reaped elsewhere: nothing more to learn
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Some launchers stay with the browser they started: taken as opened, reaped off the frame
    // loop, and a late failure is still told.
    std::thread([pid, url, program] {
        int late = 0;
        if (waitpid(pid, &late, 0) == pid && !(WIFEXITED(late) && WEXITSTATUS(late) == 0))
            print_error("cannot open " + url + ": the launcher " + program + " failed");
    }).detach();
    return true;
}

const std::vector<std::string>& user_args() { return user_args_slot(); }

void set_user_args(std::vector<std::string> args) { user_args_slot() = std::move(args); }

std::string user_dir() {
    std::string dir;
    if (const char* env = std::getenv("ZUL_USER_DIR"); env && *env)
        dir = env;
    else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        dir = std::string(xdg) + "/" + project_identity().user_dir_name;
    else if (const char* home = std::getenv("HOME"); home && *home)
        dir = std::string(home) + "/.local/share/" + project_identity().user_dir_name;
    else
        dir = "./" + project_identity().user_dir_name + "_data";
    make_dirs(dir);
    return dir;
}

bool make_dirs(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

void print_line(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void print_error(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace zul
