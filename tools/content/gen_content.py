#!/usr/bin/env python3
"""Writes the seven game data files (data/*.json) of Zul Tanks.

Run from anywhere: python3 tools/content/gen_content.py [--out DIR]
Only the Python standard library is used. The output is deterministic: the same script gives
the same files byte for byte.

How it works: every enemy is derived from a model of the player that is expected at its stage
(level, factory level and gear of that moment, from the same tables this script writes), so the
campaign curve follows the player's growth. All tuning knobs and balance formulas sit in the
BALANCE section right below; the rest of the file only lays the numbers out.
"""
import argparse
import json
import math
import os
import random

# ======================================================================================
# BALANCE: every knob and formula of the content lives here.
# ======================================================================================

SEED = 20240611                # composition of the waves (which kinds, how many)

# --- campaign shape ---
WORLD_STAGES = [12, 14, 15, 16, 16, 16, 16, 17, 18, 20]   # stages per world (160 in all)
ROUND_LIMIT = 20               # round limit of every campaign wave (and the HUD's max_rounds)

# --- player model: where an average player stands at a campaign stage s (0-based) ---
MAX_LEVEL = 120
FORGE_LEVELS = 18


def expected_level(s):
    return min(MAX_LEVEL, 1 + 0.7 * s)


def expected_forge_level(s, stage_count):
    return min(FORGE_LEVELS, 1 + (FORGE_LEVELS - 1) * s / (stage_count - 1))


BEST_OF = 1.25                 # equipped items beat the average forged item by this factor
EARLY_GEAR_STAGES = 10         # a new player's gear is assumed to fill up over these stages


def gear_share(s):
    return min(1.0, s / EARLY_GEAR_STAGES)

# --- player base stats per level (level row): grow by LEVEL_GROWTH per level ---
LEVEL_GROWTH = 1.045
BASE_HP, BASE_ATK, BASE_DEF, BASE_AGL = 150, 15, 5, 20


def level_stats(level):
    g = LEVEL_GROWTH ** (level - 1)
    return (round(BASE_HP * g), round(BASE_ATK * g), round(BASE_DEF * g), round(BASE_AGL + 0.8 * (level - 1)))


def exp_to_next(level):
    return round(20 + 3 * level + 0.05 * level * level)


# --- gear: base numbers per item level, multipliers per slot, rarities ---
GEAR_LEVELS = 140              # rows of level_base (player level plus the random offset)


def gear_base(level):
    """(B1 for atk/hp/def, B2 for agl) of an item level."""
    return (6.0 * LEVEL_GROWTH ** (level - 1), 1.5 + 0.06 * (level - 1))


# Rows: atk, hp, def, agl multipliers of the slots cannon, plating, tracks, engine, sight, ammo,
# radar, gadget.
PROFILES = {
    "standard": [[1.6, 0, 0, 0], [0, 10, 0.8, 0], [0, 4, 0.3, 1.5], [0.4, 5, 0, 1.0],
                 [1.0, 0, 0.2, 0.6], [1.4, 0, 0, 0.2], [0.3, 3, 0.4, 0.8], [0.5, 4, 0.5, 0.4]],
    "heavy": [[1.4, 2, 0.2, 0], [0, 12, 1.0, 0], [0, 5, 0.5, 1.1], [0.3, 6, 0.2, 0.8],
              [0.9, 1, 0.3, 0.4], [1.3, 0, 0.1, 0.1], [0.2, 4, 0.5, 0.6], [0.4, 5, 0.6, 0.3]],
    "swift": [[1.7, 0, 0, 0.3], [0, 9, 0.6, 0.3], [0, 3, 0.2, 2.0], [0.5, 4, 0, 1.4],
              [1.1, 0, 0.1, 0.9], [1.5, 0, 0, 0.4], [0.3, 2, 0.3, 1.1], [0.6, 3, 0.4, 0.6]],
}

# (tier, plus, profile). Rarity index = position. Tiers 0-9 are rusty .. mythic.
RARITY_ROWS = [
    (0, 0, "standard"), (1, 0, "standard"), (2, 0, "standard"), (3, 0, "heavy"), (4, 0, "swift"),
    (5, 0, "standard"), (5, 1, "heavy"), (6, 0, "swift"), (6, 1, "standard"),
    (7, 0, "heavy"), (7, 1, "swift"), (8, 0, "standard"), (8, 1, "heavy"), (8, 2, "swift"),
    (9, 0, "standard"), (9, 1, "heavy"), (9, 2, "swift"),
]
RARITY_MULT_GROWTH = 1.22      # stat multiplier per rarity row
STAT_DEV = 0.12                # relative spread of the four stats
SUB_FROM_TIER = 2              # items from this tier on carry one sub-stat
RES_FROM_TIER = 4              # items from this tier on carry one resistance
SUB_DEV = 0.25


def rarity_mult(i):
    return round(RARITY_MULT_GROWTH ** i, 4)


def rarity_sub(i):
    return round(0.02 + 0.008 * i, 4)


def rarity_res(i):
    return round(0.015 + 0.007 * i, 4)


# --- factory: odds centred on a rarity that moves up with the level ---
ODDS_SPREAD = 1.3              # width of the rarity bell around the centre
ODDS_REACH = 2                 # rarities up to centre + this are possible at a level


def odds_centre(level):
    return 14.0 * (level - 1) / (FORGE_LEVELS - 1)


def upgrade_cost(level):        # coins per paid step of the upgrade to this level
    return round(50 * 1.65 ** (level - 2))


def upgrade_steps(level):
    return min(3 + level // 3, 8)


def upgrade_sec(level):
    return round(30 * 1.55 ** (level - 2))


HAMMERS = [[1, 1], [6, 2], [10, 3], [14, 4]]

# --- enemies: kinds as multipliers of the stage's base enemy (hp, atk, def, agl) ---
KINDS = {
    "scout": (0.7, 0.9, 0.6, 1.25),
    "gunner": (0.8, 1.25, 0.8, 1.0),
    "brute": (1.5, 0.8, 1.4, 0.75),
    "boss": (2.6, 1.3, 1.3, 1.05),
    "raid": (1.0, 1.0, 1.2, 1.0),      # a raid boss fights alone: its strength is in the floor's knobs
}
HITS_TO_KILL = 2.5             # player's hits to destroy a base enemy
ENEMY_DEF_SHARE = 0.3          # base enemy defence as a share of the player's attack
DMG_SHARE_BASE = 0.012         # base enemy hit as a share of the player's health ...
DMG_SHARE_RAMP = 0.008         # ... plus this much from a world's first to its last stage
THEME_SUB_BASE = 0.06          # a themed world's sub-stat on its enemies ...
THEME_SUB_RAMP = 0.08          # ... growing over the world
LATE_RES_FROM_WORLD = 6        # enemies from this world (1-based) on carry resistances
LATE_RES = 0.04


def coins_per_wave(s, enemies):
    return round(8 * 1.042 ** s * (1 + 0.5 * (enemies - 1)))


# --- raid ---
RAID_FLOORS = 40
RAID_ROUNDS = 25
RAID_HITS_TO_KILL = 8.0
RAID_DMG_SHARE = 0.07


def raid_stage(floor):          # the campaign stage whose player a floor's boss is built for
    return 6 + 4 * floor


# --- ranks: (en, vi, level cap) ---
RANKS = [
    ("Recruit", "Tân binh", 6), ("Private", "Binh nhì", 12), ("Corporal", "Hạ sĩ", 18),
    ("Sergeant", "Trung sĩ", 24), ("Staff Sergeant", "Thượng sĩ", 30), ("Warrant Officer", "Chuẩn úy", 36),
    ("Second Lieutenant", "Thiếu úy", 44), ("Lieutenant", "Trung úy", 52), ("Captain", "Đại úy", 60),
    ("Major", "Thiếu tá", 70), ("Lieutenant Colonel", "Trung tá", 80), ("Colonel", "Đại tá", 92),
    ("Brigadier", "Thiếu tướng", 106), ("General", "Đại tướng", 120),
]


def income(rank):               # (coin_every, coin_amt, bolt_every, bolt_amt)
    return (60.0, round(10 * 1.45 ** rank), float(600 - 25 * rank), 1 + rank // 4)


# --- worlds: (en, vi, biome, theme) ---
WORLDS = [
    ("Rustfield Plains", "Đồng bằng Gỉ Sét", 1, ""),
    ("Ember Canyon", "Hẻm núi Than Hồng", 2, "crit"),
    ("Mirage Dunes", "Đồi cát Ảo Ảnh", 3, "dodge"),
    ("Thunder Ridge", "Đỉnh Sấm Sét", 4, "combo"),
    ("Frostbite Pass", "Đèo Băng Giá", 5, "stun"),
    ("Ironwood Forest", "Rừng Gỗ Sắt", 6, "counter"),
    ("Venom Marsh", "Đầm lầy Nọc Độc", 1, "leech"),
    ("Obsidian Wastes", "Hoang mạc Hắc Thạch", 3, "crit_res"),
    ("Storm Citadel", "Thành trì Bão Tố", 4, "dodge_res"),
    ("Zul Throne", "Ngai vàng Zul", 7, ""),
]

# --- balance file values ---
BALANCE = {
    "start": {"coins": 100, "gems": 50, "bolts": 30},
    "crit_mult": 2,
    "cp": {"atk": 4, "hp": 1, "def": 3, "agl": 2, "sub": 2000.0},
    "sell_base": 5.0,
    "sell_coef": 1.5,
    "lvl_dev_min": -2,
    "lvl_dev_max": 1,
    "exp_per_forge": 10,
    "unlock": {"offline": 5, "forge_upgrade": "1-5", "auto_forge": 3, "raid": 8, "shop": 3},
    "offline_first": 600.0,
    "offline_max": 28800.0,
    "offline_popup_min": 300.0,
    "turbo_sec": 300.0,
    "ad_skip_sec": 900.0,
    "max_rounds": ROUND_LIMIT,
    "daily_crate": {"coins": 500, "gems": 10, "bolts": 20},
    "gem_shop": [
        {"id": "bolts0", "price": 20, "daily": 5, "reward": {"bolts": 25}},
        {"id": "bolts1", "price": 90, "daily": 2, "reward": {"bolts": 130}},
        {"id": "turbo0", "price": 30, "daily": 3, "reward": {"turbo": 2}},
        {"id": "keys0", "price": 40, "daily": 2, "reward": {"keys": 1}},
        {"id": "coins0", "price": 25, "daily": -1, "reward": {"coins": 1500}},
    ],
}
RAID_KEY_EVERY_SEC = 1800.0
RAID_KEY_CAP = 5

# The first forges are scripted: (forge count or -1 for the first forge after factory level 2,
# rarity, slot, level).
FTUE = [(0, 0, 0, 1), (1, 0, 1, 1), (2, 1, 5, 2), (3, 0, 2, 2), (-1, 2, 4, 3)]

# ======================================================================================
# The tables, built from the knobs above.
# ======================================================================================

SUB_KEYS = ["stun", "crit", "combo", "dodge", "counter", "leech",
            "stun_res", "crit_res", "combo_res", "dodge_res", "counter_res", "leech_res"]
TIER_KEYS = ["rusty", "iron", "steel", "cobalt", "titan", "plasma", "fusion", "nova", "astral", "mythic"]


def r4(x):
    return round(x, 4)


def build_rarities():
    rows = []
    for i, (tier, plus, profile) in enumerate(RARITY_ROWS):
        rows.append({
            "tier": tier, "key": TIER_KEYS[tier], "plus": plus, "profile": profile,
            "mult": rarity_mult(i), "dev": STAT_DEV,
            "has_sub": tier >= SUB_FROM_TIER, "sub": rarity_sub(i),
            "has_res": tier >= RES_FROM_TIER, "res": rarity_res(i),
            "sub_dev": SUB_DEV,
        })
    return rows


def build_odds(level):
    centre = odds_centre(level)
    top = min(len(RARITY_ROWS) - 1, math.floor(centre) + ODDS_REACH)
    raw = [(i, math.exp(-((i - centre) ** 2) / (2 * ODDS_SPREAD ** 2))) for i in range(top + 1)]
    total = sum(w for _, w in raw)
    pairs = [[i, round(w / total, 4)] for i, w in raw]
    pairs = [p for p in pairs if p[1] > 0]
    # Rounding leaves a remainder: give it to the likeliest rarity so the weights add up to 1.
    rest = round(1.0 - sum(p[1] for p in pairs), 4)
    best = max(range(len(pairs)), key=lambda k: pairs[k][1])
    pairs[best][1] = r4(pairs[best][1] + rest)
    return pairs


def build_forge_levels():
    rows = []
    for level in range(1, FORGE_LEVELS + 1):
        row = {"odds": build_odds(level)}
        if level >= 2:
            row.update({"cost": upgrade_cost(level), "steps": upgrade_steps(level), "sec": float(upgrade_sec(level))})
        rows.append(row)
    return rows


def mean_item(rarity, slot, level):
    """The item make_gear gives when every draw lands on its middle."""
    mult = rarity_mult(rarity)
    b1, b2 = gear_base(level)
    p = PROFILES[RARITY_ROWS[rarity][2]][slot]
    return {"atk": int(mult * b1 * p[0]), "hp": int(mult * b1 * p[1]),
            "def": int(mult * b1 * p[2]), "agl": int(mult * b2 * p[3])}


def build_forge():
    ftue = []
    for n, rarity, slot, level in FTUE:
        item = mean_item(rarity, slot, level)
        ftue.append({"n": n, "rarity": rarity, "slot": slot, "level": level,
                     "hp": item["hp"], "atk": item["atk"], "def": item["def"], "agl": item["agl"]})
    return {
        "rarities": build_rarities(),
        "levels": build_forge_levels(),
        "hammers": HAMMERS,
        "ftue": ftue,
        "level_base": [[r4(b1), r4(b2)] for b1, b2 in (gear_base(lv) for lv in range(1, GEAR_LEVELS + 1))],
        "profiles": PROFILES,
    }


def expected_player(s, stage_count, forge_levels):
    """(hp, atk, def, agl) of the average player standing at stage s."""
    level = int(expected_level(s))
    hp, atk, df, agl = level_stats(level)
    flevel = int(expected_forge_level(s, stage_count))
    odds = forge_levels[flevel - 1]["odds"]
    mult = gear_share(s) * BEST_OF * sum(w * rarity_mult(r) for r, w in odds)
    b1, b2 = gear_base(level)
    for slot in range(8):
        # The average of the three profiles: the player mixes items of every rarity.
        rows = [PROFILES[name][slot] for name in PROFILES]
        p = [sum(col) / len(rows) for col in zip(*rows)]
        atk += mult * b1 * p[0]
        hp += mult * b1 * p[1]
        df += mult * b1 * p[2]
        agl += mult * b2 * p[3]
    return hp, atk, df, agl


def enemy_row(player, kind, hits_to_kill, dmg_share, subs):
    """One enemy row: 4 integers, then the 12 sub-stats in their fixed order."""
    php, patk, pdef, pagl = player
    mhp, matk, mdef, magl = KINDS[kind]
    df = ENEMY_DEF_SHARE * patk * mdef
    hp = hits_to_kill * (patk - df) * mhp
    atk = pdef + dmg_share * php * matk
    agl = pagl * magl
    row = [max(1, round(hp)), max(1, round(atk)), round(df), max(1, round(agl))]
    return row + [r4(subs.get(k, 0.0)) for k in SUB_KEYS]


def wave_plan(rng, world, stage_in_world, stages_in_world, wave, waves):
    """The (kind, count) pairs of one wave: 1 to 3 kinds, at most 3 tanks."""
    progress = stage_in_world / max(1, stages_in_world - 1)
    if world == 0 and stage_in_world < 4:
        cap = 1
    elif world == 0 or (world == 1 and progress < 0.3):
        cap = 2
    else:
        cap = 3
    is_boss = waves >= 2 and wave == waves - 1
    plain = ["scout", "gunner", "brute"]
    if is_boss:
        escorts = rng.randint(0, cap - 1)
        pairs = [(rng.choice(plain), 1) for _ in range(escorts)]
        pairs.append(("boss", 1))
    else:
        count = rng.randint(max(1, cap - 1), cap)
        kinds = rng.sample(plain, rng.randint(1, min(count, 3)))
        # Spread the count over the chosen kinds, the first taking what is left.
        pairs = [[k, 1] for k in kinds]
        for _ in range(count - len(kinds)):
            pairs[0][1] += 1
        pairs = [(k, c) for k, c in pairs]
    # Merge repeated kinds (two escorts of one kind are one pair).
    merged = []
    for k, c in pairs:
        if merged and merged[-1][0] == k:
            merged[-1] = (k, merged[-1][1] + c)
        else:
            merged.append((k, c))
    return merged


def theme_subs(world, progress):
    theme = WORLDS[world][3]
    subs = {}
    if theme:
        subs[theme] = THEME_SUB_BASE + THEME_SUB_RAMP * progress
    if world + 1 >= LATE_RES_FROM_WORLD:
        for k in ("crit_res", "stun_res", "combo_res"):
            subs[k] = subs.get(k, 0.0) + LATE_RES * (world + 2 - LATE_RES_FROM_WORLD) / 5
    return subs


def build_campaign(forge_levels):
    rng = random.Random(SEED)
    stage_count = sum(WORLD_STAGES)
    rows = []            # the campaign enemy table
    row_of = {}          # (stage, kind) -> row index
    worlds = []
    s = 0
    for w, n_stages in enumerate(WORLD_STAGES):
        en, vi, biome, theme = WORLDS[w]
        stages = []
        for k in range(n_stages):
            progress = k / max(1, n_stages - 1)
            player = expected_player(s, stage_count, forge_levels)
            dmg_share = DMG_SHARE_BASE + DMG_SHARE_RAMP * progress
            subs = theme_subs(w, progress)
            waves_n = 1 if (w == 0 and k < 2) else (2 if k < n_stages // 2 else 3)
            waves = []
            for v in range(waves_n):
                pairs = []
                tanks = 0
                for kind, count in wave_plan(rng, w, k, n_stages, v, waves_n):
                    key = (s, kind)
                    if key not in row_of:
                        row_of[key] = len(rows)
                        rows.append(enemy_row(player, kind, HITS_TO_KILL, dmg_share, subs))
                    pairs.append([row_of[key], count])
                    tanks += count
                waves.append({"e": pairs, "r": ROUND_LIMIT, "sc": coins_per_wave(s, tanks)})
            stages.append(waves)
            s += 1
        worlds.append({"name": {"en": en, "vi": vi}, "biome": biome, "theme": theme, "stages": stages})
    return {"worlds": worlds}, rows


def build_raid(forge_levels):
    stage_count = sum(WORLD_STAGES)
    bosses = []
    floors = []
    for f in range(RAID_FLOORS):
        s = min(stage_count - 1, raid_stage(f))
        player = expected_player(s, stage_count, forge_levels)
        world = 0
        acc = 0
        for w, n in enumerate(WORLD_STAGES):
            if s < acc + n:
                world = w
                break
            acc += n
        ramp = (f % 5) / 4          # every fifth floor is the hardest of its group
        subs = theme_subs(world, 0.5)
        bosses.append(enemy_row(player, "raid", RAID_HITS_TO_KILL * (0.8 + 0.3 * ramp),
                                RAID_DMG_SHARE * (0.8 + 0.3 * ramp), subs))
        first = {"gems": 20 + 5 * f, "bolts": 10 + 2 * f}
        if f % 5 == 4:
            first["turbo"] = 1 + f // 10
        repeat = {"coins": round(200 * 1.12 ** f), "bolts": 3 + f // 4}
        floors.append({"e": f, "n": 1, "r": RAID_ROUNDS, "first": first, "repeat": repeat})
    return {"floors": floors, "key_every_sec": RAID_KEY_EVERY_SEC, "key_cap": RAID_KEY_CAP}, bosses


def stage_label_of(s):
    acc = 0
    for w, n in enumerate(WORLD_STAGES):
        if s < acc + n:
            return "%d-%d" % (w + 1, s - acc + 1)
        acc += n
    return "%d-%d" % (len(WORLD_STAGES), WORLD_STAGES[-1])


def build_ranks():
    stage_count = sum(WORLD_STAGES)
    ranks = []
    for r, (en, vi, cap) in enumerate(RANKS):
        quests = []
        if r < len(RANKS) - 1:
            # The stage where the average player reaches this rank's cap, and that stage's factory.
            s = min(stage_count - 1, int((cap - 1) / 0.7))
            quests.append({"t": "level", "v": cap, "reward": {"gems": 10 + 5 * r, "bolts": 10 + 5 * r}})
            quests.append({"t": "stage", "v": stage_label_of(s), "reward": {"coins": round(300 * 1.5 ** r)}})
            flevel = int(expected_forge_level(s, stage_count))
            if flevel >= 2:
                quests.append({"t": "forge", "v": flevel, "reward": {"turbo": 1 + r // 3, "gems": 15}})
        coin_every, coin_amt, bolt_every, bolt_amt = income(r)
        ranks.append({"name": {"en": en, "vi": vi}, "cap": cap, "quests": quests,
                      "coin_every": coin_every, "coin_amt": coin_amt,
                      "bolt_every": bolt_every, "bolt_amt": bolt_amt})
    return {"ranks": ranks}


def build_levels():
    rows = []
    for level in range(1, MAX_LEVEL + 1):
        hp, atk, df, agl = level_stats(level)
        rows.append([exp_to_next(level), hp, atk, df, agl])
    return {"rows": rows}


# ======================================================================================
# Report: the average player of each stage fights that stage's waves (chances left out, so the
# fight is the plain exchange of hits). Shows where the curve is too steep or too flat.
# ======================================================================================

def plain_fight(player_hp, player, enemies, rounds):
    """Returns (result, player hp left, rounds) of a fight without chances."""
    units = [[0, player_hp, player[1], player[2], player[3]]]
    units += [[1, e[0], e[1], e[2], e[3]] for e in enemies]
    for r in range(1, rounds + 1):
        order = sorted((i for i, u in enumerate(units) if u[1] > 0), key=lambda i: (-units[i][4], units[i][0], i))
        for i in order:
            a = units[i]
            if a[1] <= 0:
                continue
            foes = [u for u in units if u[0] != a[0] and u[1] > 0]
            if not foes:
                break
            d = foes[0]
            d[1] -= min(d[1], max(1, a[2] - d[3]))
        if units[0][1] <= 0:
            return "lose", 0, r
        if all(u[1] <= 0 for u in units[1:]):
            return "win", units[0][1], r
    return "draw", units[0][1], rounds


def report(campaign, rows, raid, bosses, forge_levels):
    stage_count = sum(WORLD_STAGES)
    s = 0
    for w, world in enumerate(campaign["worlds"]):
        wins, margins, rounds = 0, [], []
        for stage in world["stages"]:
            php, patk, pdef, pagl = expected_player(s, stage_count, forge_levels)
            player = (int(php), int(patk), int(pdef), int(pagl))
            hp, result = player[0], "win"
            for wave in stage:
                enemies = [rows[e] for e, n in wave["e"] for _ in range(n)]
                result, hp, rr = plain_fight(hp, player, enemies, wave["r"])
                rounds.append(rr)
                if result != "win":
                    break
            wins += result == "win"
            margins.append(hp / player[0])
            s += 1
        print("world %2d: won %2d/%2d  hp left min %.2f avg %.2f  rounds avg %.1f" % (
            w + 1, wins, len(world["stages"]), min(margins), sum(margins) / len(margins), sum(rounds) / len(rounds)))
    wins = 0
    for f, floor in enumerate(raid["floors"]):
        php, patk, pdef, pagl = expected_player(min(stage_count - 1, raid_stage(f)), stage_count, forge_levels)
        player = (int(php), int(patk), int(pdef), int(pagl))
        result, _, _ = plain_fight(player[0], player, [bosses[floor["e"]]] * floor["n"], floor["r"])
        wins += result == "win"
    print("raid: the average player of each floor's stage wins %d/%d floors" % (wins, len(raid["floors"])))


# ======================================================================================
# Writing: lists of plain numbers stay on one line so the files read as tables.
# ======================================================================================

def dump(value, indent=0):
    pad = "  " * indent
    if isinstance(value, dict):
        if not value:
            return "{}"
        items = ['%s  %s: %s' % (pad, json.dumps(k, ensure_ascii=False), dump(v, indent + 1)) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list):
        if not value:
            return "[]"
        if all(not isinstance(v, (dict, list)) for v in value) or \
                all(isinstance(v, list) and all(not isinstance(x, (dict, list)) for x in v) for v in value) and len(value) <= 6:
            return json.dumps(value, ensure_ascii=False, separators=(", ", ": "))
        items = [pad + "  " + dump(v, indent + 1) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    return json.dumps(value, ensure_ascii=False)


def write(out_dir, name, doc):
    path = os.path.join(out_dir, name + ".json")
    with open(path, "w", encoding="utf-8") as f:
        f.write(dump(doc) + "\n")
    print("wrote", path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "data"), help="output folder")
    ap.add_argument("--report", action="store_true", help="also print how the average player fares")
    args = ap.parse_args()
    out_dir = os.path.normpath(args.out)
    os.makedirs(out_dir, exist_ok=True)

    forge = build_forge()
    campaign, campaign_rows = build_campaign(forge["levels"])
    raid, raid_rows = build_raid(forge["levels"])
    write(out_dir, "campaign", campaign)
    write(out_dir, "enemies", {"campaign": campaign_rows, "raid": raid_rows})
    write(out_dir, "forge", forge)
    write(out_dir, "levels", build_levels())
    write(out_dir, "ranks", build_ranks())
    write(out_dir, "raid", raid)
    write(out_dir, "balance", BALANCE)
    if args.report:
        report(campaign, campaign_rows, raid, raid_rows, forge["levels"])


if __name__ == "__main__":
    main()
