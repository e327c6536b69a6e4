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

    int64_t _shot_i = 0;
    double _t = 0.0;
    double _act_t = 0.0;
    int64_t _won = 0, _lost = 0, _draws = 0, _stages = 0;
    int64_t _last_world = -1;
    std::pair<int64_t, int64_t> _raids{0, 0};  // won, lost
    double _sim_clock = 0.0;
    int64_t _forged = 0;
    int64_t _start_ms = 0;
    int64_t _media_pop = 0;

    // Called by the run loop after each campaign stage (recorded) and each raid fight.
    void stage_done(int64_t stage, bool won, const std::string& result, double sim_sec);
    void raid_done(int64_t floor, bool won);

    // The spending policy (does nothing in media mode).
    void _spend();
    // The fixed mid-game record of the media mode.
    void _media_setup();
    // The three console lines.
    std::string progress_line(const std::string& result) const;
    std::string raid_line(int64_t floor, bool won) const;
    std::string summary_line() const;
    double game_hours() const;

    void enter_tree() override;
    void process(double dt) override;

private:
    bool _fast() const;
};

}  // namespace zul
