// The battery saver: a player setting that lowers the frame-rate cap from 60 to 30 frames per
// second, remembered in the settings file beside the language and sound choices (other keys of
// that file are kept). Idle games stay open for hours; this halves the drawing work.
#pragma once
#include <string>

namespace zul {

class BatterySaver {
public:
    static constexpr int NORMAL_FPS = 60;
    static constexpr int SAVER_FPS = 30;

    // settings_path: where the choice is remembered ("" keeps it in memory only). Off unless
    // the file says otherwise.
    explicit BatterySaver(std::string settings_path = "");

    bool on() const { return _on; }
    // Switches it and writes the choice; the cap of the running display follows at once.
    void set(bool on);
    int frame_rate() const { return _on ? SAVER_FPS : NORMAL_FPS; }
    // Gives the running display (if any) this setting's frame-rate cap.
    void apply() const;

private:
    std::string _settings_path;
    bool _on = false;
};

}  // namespace zul
