/*
 * Captures the last drawn frame and, when an interface exists, its tree as JSON. save_user_shot
 * picks a free timestamped name and hands it to save_shot, while interface_snapshot_text returns
 * the same kind of document without touching the disk.
 */
#include "scripts/screenshot.h"

#include <ctime>
#include <filesystem>

#include <fmt/format.h>

#include "engine/os/display.h"
#include "engine/os/os.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_snapshot.h"

namespace zul {

bool save_shot(const std::string& path, bool png, double jpeg_quality) {
    Display* d = current_display();
    if (!d || !d->save_screenshot(path, png, jpeg_quality)) return false;
    UiCanvas* canvas = UiCanvas::current();
    if (!canvas) return true;
    // A failed snapshot gives false although the image is already on disk.
    return write_ui_snapshot(ui_snapshot_path(path), *canvas, d->width(), d->height());
}

std::string save_user_shot() {
    const std::filesystem::path dir = std::filesystem::path(user_dir()) / "screenshots";
    if (!make_dirs(dir.string())) return "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32] = {0};
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
    std::string path = (dir / fmt::format("zultanks-{}.png", stamp)).string();
    std::error_code ec;
    // With the plain name and "-2" taken, this settles on "-3". The error_code overload reports a
    // failed lookup as not existing instead of throwing, which ends the search.
    for (int n = 2; std::filesystem::exists(path, ec) && n < 1000; ++n)
        path = (dir / fmt::format("zultanks-{}-{}.png", stamp, n)).string();
    return save_shot(path, true) ? path : std::string();
}

std::string interface_snapshot_text() {
    Display* d = current_display();
    UiCanvas* canvas = UiCanvas::current();
    if (!d || !canvas) return "";
    return ui_snapshot(*canvas, d->width(), d->height()).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace zul

