// Game: the player's progression. Owns the persistent player record (PlayerState, kept in the
// save data under "g") and every rule that changes it: currencies, experience and levels,
// forging and equipment, the factory upgrade, campaign progress, ranks and quests, passive
// income, raid keys, the daily crate and the gem shop.
// Progression is the one front over the record; its rules live in one file per concern:
// game.cpp (the record, loading and storing, notification, currencies, stats, levels),
// game_ranges.cpp (mending loaded values), game_forge.cpp, game_campaign.cpp and game_timed.cpp
// (the groups of the same names below). Their shared helpers are in game_internal.h.
// Most operations end with touch(): the save is marked dirty, then `changed` is emitted.
// `leveled` and `forge_upgraded` are always emitted before the `changed` of the same operation.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/json_read.h"
#include "engine/core/rng.h"
#include "engine/core/signal.h"
#include "scripts/gear.h"

namespace zul {

class SaveData;

// A map from currency key (scripts/currency.h) to an amount, applied in its key order.
using RewardMap = std::vector<std::pair<std::string, int64_t>>;
RewardMap reward_from_json(const Json& j);
Json reward_to_json(const RewardMap& r);

// The equipped item of each of the eight slots, or none.
using EquipSlots = std::array<std::optional<GearItem>, 8>;

// The persistent player record, fields in the order in which reload() creates them. Only
// Progression writes it; the rest of the game reads it and changes it through the named
// operations below.
struct PlayerState {
    int64_t coins = 0;
    int64_t gems = 0;
    int64_t bolts = 0;
    int64_t turbo = 0;
    int64_t level = 1;
    int64_t exp = 0;
    int64_t rank = 0;
    std::vector<int64_t> claimed;
    int64_t forge_lv = 1;
    int64_t forge_paid = 0;
    double forge_end = 0.0;
    int64_t forges = 0;
    bool first_after_up = false;
    EquipSlots equip;
    int64_t stage = 0;
    int64_t best = -1;
    int64_t raid_best = 0;
    int64_t keys = 3;
    double key_t = 0.0;
    double passive_t = 0.0;
    std::string crate_day;
    std::string shop_day;
    Json shop_n = Json::object();  // item id -> purchases on shop_day
    bool auto_forge = false;       // stored under the key "auto"
    int64_t speed = 1;
    Json stats = Json::object();   // "wins", "losses", "sold", "kills"

    // Keys of the stored map that the game does not know, kept and written back untouched.
    Json extra = Json::object();
};

// The stored keys of the record in the order reload() creates them (one table in game.cpp
// drives loading, storing and the type checks).
std::vector<std::string> player_field_names();

// One quest of the current rank as the game reports it.
struct QuestStatus {
    std::string t;
    Json v;
    RewardMap reward;
    bool done = false;
    bool claimed = false;
};

class Progression {
public:
    // Seeds `rng` from entropy, installs the real clocks and binds the record (reload()).
    Progression();
    // The same with given clocks (tests): Unix seconds and the local date text.
    Progression(std::function<double()> unix_clock, std::function<std::string()> date_clock);
    ~Progression();
    Progression(const Progression&) = delete;
    Progression& operator=(const Progression&) = delete;

private:
    PlayerState _g;  // the player record; only the operations below change it

public:
    // The player record, read-only outside Progression: every change goes through a named
    // operation of this class (tests set up fixtures with test_record()).
    const PlayerState& g{_g};
    Rng rng;
    double time_offset = 0.0;
    Signal<> changed;
    Signal<int64_t> leveled;
    Signal<int64_t> forge_upgraded;

    static constexpr const char* RAID_UNLOCK_KEY = "raid";

    // Clocks, replaceable in tests: Unix seconds, and the local date as "YYYY-MM-DD".
    std::function<double()> unix_clock;
    std::function<std::string()> date_clock;

    // Binds the record to Save.data["g"]: reads what is stored, fills only missing fields (in
    // field order) with their defaults; marks nothing. A stored value of the wrong type counts
    // as missing.
    void reload();
    // Writes the record into Save.data["g"] (the kit calls this before every save write).
    void store() const;
    // What the last reload() brought into range, one "name old -> new" text per value (also told
    // on the console in one line): numbers outside their ranges, and times more than a day ahead
    // of the clock, which are brought back to it.
    const std::vector<std::string>& mended() const { return _mended; }

    double now() const;
    void touch();
    // A run of operations that tells of its changes once: while a batch is open, touch() marks
    // the save dirty and remembers that something changed; closing the last open batch emits
    // `changed` once when anything did. `leveled` and `forge_upgraded` still come at once, and
    // so before that `changed`. The autoplay's spending pass forges hundreds of items in one.
    void begin_changes() { ++_batch_depth; }
    void end_changes();

    int64_t coins() const { return _g.coins; }
    int64_t gems() const { return _g.gems; }
    int64_t bolts() const { return _g.bolts; }
    int64_t turbo() const { return _g.turbo; }
    int64_t level() const { return _g.level; }
    int64_t xp() const { return _g.exp; }
    int64_t rank() const { return _g.rank; }
    int64_t forge_lv() const { return _g.forge_lv; }
    int64_t stage() const { return _g.stage; }
    int64_t best() const { return _g.best; }
    int64_t level_cap() const;

    // A currency (scripts/currency.h) gains or pays an amount; any other key is refused (false)
    // and changes nothing. spend() refuses when the amount is not there.
    bool add(std::string_view key, int64_t amount);
    void add_rewards(const RewardMap& reward, int64_t mult = 1);
    bool spend(std::string_view key, int64_t amount);
    const std::optional<GearItem>& gear(int64_t slot) const;
    StatBlock stats() const;
    int64_t cp() const;
    int64_t cp_delta(const GearItem& item) const;
    void add_exp(int64_t amount);
    double exp_frac() const;

    // Writes that tell nobody: the caller's own notification (or the next save write) covers
    // them.
    // Adds destroyed enemies to the lifetime "kills" counter; no save mark, no `changed`.
    void add_kills(int64_t count);
    // Records the raid floors cleared; the floor's reward that follows notifies.
    void set_raid_best(int64_t floors);
    // Stores the battle speed and marks the save dirty, without `changed`.
    void set_speed(int64_t speed);
    // Switches automatic forging on or off; no save mark, no `changed`.
    void set_auto(bool on);
    // Puts a whole record in place of the current one, notifying nobody (the autoplay driver's
    // media mode stages a late-game player this way).
    void replace_record(PlayerState record);

    // Forging, equipment, factory (game_forge.cpp).
    int64_t hammers() const;
    bool can_forge() const;
    std::optional<GearItem> forge_one();  // nullopt when there was no bolt
    GearItem forge_bonus();
    void equip(const GearItem& item);
    void sell(const GearItem& item);
    bool forge_unlocked() const;
    bool auto_unlocked() const;
    bool forge_maxed() const;
    const Json& forge_next() const;
    // The coins one payment step of the next factory level costs (0 at the last level).
    int64_t factory_cost() const;
    // A payment step would be taken now: the factory is unlocked, not upgrading, not at its last
    // level, and the coins are there. forge_pay() asks the same.
    bool can_pay_factory() const;
    bool forge_upgrading() const;
    double forge_time_left() const;
    bool forge_pay();
    void forge_skip(double seconds);
    int64_t turbo_needed() const;
    bool forge_use_turbo(int64_t count);
    void forge_tick();

    // Campaign, ranks, quests (game_campaign.cpp).
    void stage_won(int64_t stage);
    void stage_lost(int64_t stage);
    bool campaign_done() const;
    std::vector<QuestStatus> quests() const;
    bool claim_quest(int64_t index);
    int64_t claimable_quests() const;
    bool can_promote() const;
    bool promote();

    // Timed rewards: passive income, raid keys, the daily crate, the gem shop (game_timed.cpp).
    bool passive_unlocked() const;
    double passive_seconds() const;
    RewardMap passive_reward() const;
    RewardMap passive_rate_per_hour() const;  // "coins", "bolts"
    RewardMap passive_claim(int64_t mult = 1);
    bool raid_unlocked() const;
    int64_t keys();
    double key_time_left();
    int64_t raid_best() const { return _g.raid_best; }
    bool crate_ready() const;
    RewardMap claim_crate();
    // The gem shop sells from its unlock level on (the daily crate is always there).
    bool shop_unlocked() const;
    int64_t shop_left(const Json& item);
    bool shop_buy(const Json& item);

private:
    // game.cpp
    void _decided();    // marks the save for a prompt write (a decision of the player's)
    void _level_loop();  // raises levels while the cap and the stored experience allow
    std::string _today() const;
    Json& _save_root() const;                 // Save->data, or the in-memory document
    // game_ranges.cpp
    void _mend_loaded_values();  // brings the values reload() read into their ranges
    // game_forge.cpp
    void _set_forge_end(double t);
    // game_timed.cpp
    void _keys_tick();
    void _passive_unlock_test();  // starts the income clock once the level unlocks it

    std::vector<std::string> _mended;

    int _batch_depth = 0;
    bool _batch_changed = false;
    mutable Json _memory = Json::object();  // stands in for the save data when Save is null
    SaveData* _hooked = nullptr;            // the save whose before_write we installed

    // Tests only (defined in tests/record_fixture.h, never in the game): the writable record for
    // setting up a fixture.
    friend PlayerState& test_record(Progression& game);
};

// Opens a change batch of the game for the scope's lifetime (see begin_changes).
struct ChangeBatch {
    explicit ChangeBatch(Progression& g) : game(g) { game.begin_changes(); }
    ~ChangeBatch() { game.end_changes(); }
    ChangeBatch(const ChangeBatch&) = delete;
    ChangeBatch& operator=(const ChangeBatch&) = delete;
    Progression& game;
};

inline Progression* Game = nullptr;

}  // namespace zul
