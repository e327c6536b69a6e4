// The kit's start: creates every singleton of the studio kit (Save, Lang, Remote, Stats, Ads,
// Sfx) before the game's own singletons, and keeps them alive for the whole run, together with
// the settings store that owns "settings.json" (the game's battery saver asks it too).
#pragma once
#include <memory>
#include <string>

#include "addons/vemo_core/ads.h"
#include "addons/vemo_core/lang.h"
#include "addons/vemo_core/remote.h"
#include "addons/vemo_core/save.h"
#include "addons/vemo_core/settings.h"
#include "addons/vemo_core/sfx.h"
#include "addons/vemo_core/stats.h"

namespace zul {

struct KitOptions {
    std::string user_dir;                  // the player data folder
    std::string save_file = "save.json";   // the save file's name in it
    bool save_read_only = false;           // load the save but never write it
    std::string save_record = "g";         // the game's player record in the save: a file without it is unreadable
    std::string events_file = "events.jsonl";  // the usage-event log's name in it
    std::string version = "0.0.0";         // the running game version (for Remote)
    bool audio = true;                     // open the audio device (headless runs play nothing)
};

// Owns the kit singletons; the global pointers point into it while it lives.
struct Kit {
    // First, so that it outlives everything that asks it for a setting.
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<SaveData> save;
    std::unique_ptr<Language> lang;
    std::unique_ptr<RemoteConfig> remote;
    std::unique_ptr<UsageStats> stats;
    std::unique_ptr<RewardedAds> ads;
    std::unique_ptr<SoundFx> sfx;

    explicit Kit(const KitOptions& opt);
    ~Kit();  // writes what is pending, then clears the global pointers
    Kit(const Kit&) = delete;
    Kit& operator=(const Kit&) = delete;
};

}  // namespace zul
