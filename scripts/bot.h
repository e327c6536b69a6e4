// ZulBot: the autoplay driver. Starts from a wiped save, plays the normal game loop, spends
// resources the way a diligent player would, prints progress lines and a summary, takes
// screenshots at chosen times and quits at its time limit. In fast mode it keeps a simulated
// game clock so that the timed rewards and the factory timer advance as if fights took their time.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "scripts/outcome.h"

namespace zul {

class Main;

class ZulBot : public Node {
public:
    ZulBot() : Node("ZulBot") {}

    Main* main = nullptr;
    double limit_sec = 300.0;
    std::string shot_dir;
    std::string shot_ext = "jpg";
    std::string shot_prefix = "zul_";
    std::vector<double> shot_times = {5.0, 20.0, 60.0};
    bool media = false;
    std::string open_ui;
    // --person (fast mode only): plays as a person does instead of as a diligent machine: three
    // sessions of 20 minutes a day with the game closed in between, income collected on return,
    // a few forges at a time until automatic forging, the first fight before any forge, and
    // calendar days that follow the simulated clock (the daily crate and shop limits re-arm).
    // Its game hours are the hours played in sessions.
    bool person = false;

    // What the run has counted so far: screenshots taken, stages played and how each ended,
    // items forged by the spending policy; the simulated clock of fast mode (seconds) and the
    // real start time of timed play (milliseconds of the monotonic clock).
    int64_t shots_taken = 0;
    int64_t stages_played = 0, stages_won = 0, stages_lost = 0, stages_drawn = 0;
    int64_t items_forged = 0;
    double sim_clock = 0.0;
    int64_t start_ms = 0;

    // The person's sessions last this long; a person forges this many by hand between two fights.
    static constexpr double SESSION_SEC = 20.0 * 60.0;
    static constexpr int64_t PERSON_BATCH = 10;

    // Called by the run loop after each campaign stage (recorded) and each raid fight.
    void stage_done(int64_t stage, bool won, Outcome result, double sim_sec);
    void raid_done(int64_t floor, bool won);

    // The spending policy (does nothing in media mode).
    void spend();
    // The console lines: progress, raid floor, summary and economy.
    std::string progress_line(Outcome result) const;
    std::string raid_line(int64_t floor, bool won) const;
    std::string summary_line() const;
    std::string economy_line() const;
    // Seconds after the run's start at which a person's session begins (08:00, 13:00 and 20:00 of
    // each simulated day, the first at 08:00 of day 0).
    static double session_start_sec(int64_t session);
    // The simulated calendar date "YYYY-MM-DD" at a number of seconds after the run's start.
    std::string person_date(double since_start) const;
    double game_hours() const;

    void enter_tree() override;
    void process(double dt) override;

private:
    bool _fast() const;
    // The fixed mid-game record of the media mode.
    void _media_setup();

    double _t = 0.0;
    double _act_t = 0.0;
    int64_t _last_world = -1;
    std::pair<int64_t, int64_t> _raids{0, 0};  // won, lost
    int64_t _media_pop = 0;

    // What the driver spent (the game spends coins and gems only through its policy), for the
    // economy line printed when the campaign is first finished.
    int64_t _coins_spent = 0, _gems_spent = 0;
    bool _economy_printed = false;
    int64_t _factory_seen = 1;  // the factory level of the last factory line
    int64_t _rank_seen = 0;     // the rank of the last rank line

    // The person's sessions: seconds played in all sessions and in the current one, the index of
    // the current session (three a day), whether it has just begun (income waits), and the Unix
    // time of the run's start that the simulated calendar counts from.
    double _play_clock = 0.0;
    double _session_t = 0.0;
    int64_t _session_i = 0;
    bool _session_start = true;
    double _start_unix = 0.0;
};

}  // namespace zul
