// The settings popup: sound on or off, the language, the battery saver, the graphics quality, the studio's other games, the way back to
// the main menu (only in play), the credits and the version. An action that changes a setting
// opens the popup again, so its buttons show the new state.
#include "addons/vemo_core/game_ui.h"
#include "addons/vemo_core/lang.h"
#include "addons/vemo_core/sfx.h"
#include "engine/os/display.h"
#include "engine/os/project_settings.h"
#include "scripts/main.h"
#include "scripts/popups/popup.h"
#include "scripts/ui.h"
#include "scripts/ui_widgets.h"

namespace zul {

namespace {

using namespace widgets;

class SettingsPopup : public Popup {
public:
    explicit SettingsPopup(ZulUI& ui_) : Popup(ui_) {
        name = "settings";
        title = tr("SETTINGS");
        min_width = 900.0f;
    }

    void build(VBox* c) override {
        ZulUI& u = ui;
        const bool sound_on = Sfx && Sfx->sfx_on();
        wide(c, tr("SOUND") + ": " + tr(sound_on ? "ON" : "OFF"), SECONDARY, "sound", [&u, sound_on] {
            if (Sfx) Sfx->set_sfx(!sound_on);
            u.show_settings();
        });
        const bool vi = Lang && Lang->current == "vi";
        wide(c, tr("LANGUAGE") + ": " + (vi ? "Tiếng Việt" : "English"), SECONDARY, "language", [&u] {
            // The switch rebuilds the screen underneath, which closes this popup: open it again.
            if (Lang) Lang->toggle();
            u.show_settings();
        });
        const bool saver = u.main && u.main->battery.on();
        wide(c, tr("BATTERY_SAVER") + ": " + tr(saver ? "ON" : "OFF"), SECONDARY, "battery_saver", [&u, saver] {
            if (u.main) u.main->battery.set(!saver);
            u.show_settings();
        });
        const bool buzz = u.main && u.main->vibration.on();
        wide(c, tr("VIBRATION") + ": " + tr(buzz ? "ON" : "OFF"), SECONDARY, "vibration", [&u, buzz] {
            if (u.main) u.main->vibration.set(!buzz);
            u.show_settings();
        });
        wide(c, tr("SAVE_EXPORT"), SECONDARY, "save_export", [&u] { start_save_export(u); });
        wide(c, tr("SAVE_IMPORT"), SECONDARY, "save_import", [&u] { start_save_import(u); });
        // Graphics: Auto, High, Low in turn (remembered in the settings file).
        const GraphicsChoice g = u.main ? u.main->graphics.choice() : GraphicsChoice::AUTO;
        const char* g_key = g == GraphicsChoice::HIGH ? "GRAPHICS_HIGH"
                            : g == GraphicsChoice::LOW ? "GRAPHICS_LOW"
                                                       : "GRAPHICS_AUTO";
        wide(c, tr("GRAPHICS") + ": " + tr(g_key), SECONDARY, "graphics", [&u, g] {
            if (u.main) u.main->graphics.set(GraphicsQuality::next(g));
            u.show_settings();
        });
        wide(c, tr("MORE_GAMES"), SPECIAL, "more_games", [] {
            // Only web addresses are opened, by the display; nothing goes through a shell.
            if (Display* d = current_display()) d->open_url(GameUI::site_url("settings"));
        });
        if (u.main && u.main->state == Main::State::PLAY)
            wide(c, tr("MAIN_MENU"), DANGER, "main_menu", [&u] {
                if (u.main) u.main->to_menu();
            });
        c->add_child(lbl(tr("CREDITS"), 33.0f, Color(1, 1, 1, 0.6f)))->set_autowrap(true);
        c->add_child(lbl("v" + project_setting("application/config/version"), 33.0f, Color(1, 1, 1, 0.6f)));
    }

private:
    // A full-width button of the list.
    static void wide(VBox* c, const std::string& text, ButtonStyle style, const char* id, std::function<void()> fn) {
        Button* b = c->add_child(btn(text, std::move(fn), style));
        b->name = id;
        b->set_custom_minimum_size({0, 104});
    }
};

}  // namespace

std::unique_ptr<Popup> make_settings_popup(ZulUI& ui) { return std::make_unique<SettingsPopup>(ui); }

}  // namespace zul
