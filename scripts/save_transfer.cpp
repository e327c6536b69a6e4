#include "scripts/save_transfer.h"

#include <utility>

#include "addons/vemo_core/save.h"
#include "engine/core/file_write.h"
#include "scripts/db.h"
#include "scripts/game.h"

namespace zul {

std::string save_export_name(const std::string& local_date) {
    std::string digits;
    for (char c : local_date)
        if (c >= '0' && c <= '9') digits += c;
    if (digits.size() != 8) digits = "00000000";
    return "zultanks-save-" + digits + ".json";
}

std::string save_export_text() {
    if (Game) Game->store();
    const Json& doc = Save ? Save->data : Json::object();
    return doc.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

SaveImport check_save_import(const std::string& text) {
    SaveImport out;
    // The loader's own rules (JSON without repeated keys, a map, the record a map), within the
    // size the loader reads.
    if (text.size() > SaveData::MAX_BYTES) {
        out.why = "larger than a save can be";
        return out;
    }
    const std::string record = Save != nullptr && !Save->record_key.empty() ? Save->record_key : std::string("g");
    Json doc;
    if (!parse_loadable_save(text, record, doc, &out.why)) return out;
    if (DB == nullptr) {
        out.why = "the game data is not loaded";
        return out;
    }
    // The file is read by the game's own loader, on a save of its own that is never written:
    // the same types, defaults and kept unknown keys as the player's save.
    SaveData scratch("", "import.json");
    scratch.read_only = true;
    scratch.data = std::move(doc);
    SaveData* live = Save;
    Save = &scratch;
    {
        Progression reader;
        out.stage = reader.stage();
        out.level = reader.level();
        out.power = reader.cp();
    }
    Save = live;
    out.doc = std::move(scratch.data);
    out.ok = true;
    return out;
}

bool apply_save_import(const SaveImport& import, std::string* error) {
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (!import.ok) return fail("the file was not checked as a save");
    if (Save == nullptr || Game == nullptr) return fail("no save is open");
    if (Save->read_only) return fail("the save is read-only");
    // What the player had, as it stands now, is kept whole before anything changes.
    std::string why;
    if (!write_file_atomic(Save->path() + ".before-import", save_export_text(), &why))
        return fail("the current save could not be kept: " + why);
    Save->data = import.doc;
    Game->reload();
    Game->changed.emit();
    Save->mark_urgent();
    if (!Save->flush()) return fail(Save->last_error());
    return true;
}

}  // namespace zul
