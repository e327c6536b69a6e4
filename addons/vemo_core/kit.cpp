#include "addons/vemo_core/kit.h"

#include <cstdio>

#include "engine/core/res.h"
#include "engine/os/os.h"

namespace zul {

Kit::Kit(const KitOptions& opt) {
    const std::string settings_path = opt.user_dir + "/settings.json";
    save = std::make_unique<SaveData>(opt.user_dir, opt.save_file);
    save->read_only = opt.save_read_only;
    save->record_key = opt.save_record;
    save->load();
    // A recovery is worth one line: the player's file was damaged and something was done about it.
    for (const std::string& moved : save->moved_aside()) print_error("save: an unreadable file was moved aside to " + moved);
    if (save->loaded_from_backup()) print_error("save: restored from the backup " + save->backup_path());
    if (!save->last_error().empty()) print_error("save: " + save->last_error());
    // A settings write stopped by a kill leaves its temporary file; it is never the settings.
    if (!opt.save_read_only) std::remove((settings_path + ".tmp").c_str());
    settings = std::make_unique<SettingsStore>(settings_path);
    if (!settings->last_error().empty()) print_error("settings: " + settings->last_error());
    lang = std::make_unique<Language>(settings.get());
    remote = std::make_unique<RemoteConfig>(opt.version);
    // News given per language follows the interface language; connected before anything else
    // so that the menu rebuilt on a language change already reads the new news line.
    remote->set_news_language(lang->current);
    lang->changed.connect([this] { remote->set_news_language(lang->current); });
    remote->refresh(RemoteConfig::default_path());
    stats = std::make_unique<UsageStats>(opt.user_dir + "/" + opt.events_file);
    ads = std::make_unique<RewardedAds>();
    Json ads_cfg;
    if (res_read_json("addons/vemo_core/ads.json", ads_cfg)) ads->configure(ads_cfg);
    sfx = std::make_unique<SoundFx>(settings.get(), opt.audio);

    Save = save.get();
    Lang = lang.get();
    Remote = remote.get();
    Stats = stats.get();
    Ads = ads.get();
    Sfx = sfx.get();
}

Kit::~Kit() {
    if (save) save->flush();
    if (stats) stats->flush();
    Save = nullptr;
    Lang = nullptr;
    Remote = nullptr;
    Stats = nullptr;
    Ads = nullptr;
    Sfx = nullptr;
}

}  // namespace zul
