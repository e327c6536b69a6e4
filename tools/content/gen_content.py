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
#
# The content follows one plan of the average player's game: the game hours at which each stage is
# first beaten (plan_hours), and the player's level and factory level at a given game hour
# (plan_level, plan_forge). Income is time-driven (passive bolts and coins, raid keys, factory
# timers), so the tables below are derived from the plan: the experience per level from the bolts
# earned in the planned time between two levels, the factory timers and prices from the planned
# time between two factory levels, and every enemy from the planned player of its stage.
# ======================================================================================

SEED = 20240611                # composition of the waves (which kinds, how many)

# --- campaign shape ---
WORLD_STAGES = [24, 32, 36, 38, 40, 42, 44, 46, 48, 50]   # stages per world (400 in all)
STAGE_COUNT = sum(WORLD_STAGES)
ROUND_LIMIT = 200              # round limit of every campaign wave (and the HUD's max_rounds)

# --- the plan: game hours of the first win of each stage ---
W1_END_H = 0.6                 # world 1 is beaten after this many game hours
CAMPAIGN_H = 110.0             # the last stage is beaten after this many game hours
LATE_STAGE_GROWTH = 1.35       # planned time per stage at the end, over that at the start of world 2
MAX_LEVEL = 120
FORGE_LEVELS = 30
LEVEL_TOP_SHARE = 1.00         # the last level is planned at this share of the campaign time
FORGE_TOP_SHARE = 0.80         # the last factory level likewise
MEDIA_STAGE = "5-8"            # the media snapshot: level 62 and factory level 10 are planned here
MEDIA_LEVEL, MEDIA_FORGE = 62, 10


def stage_label_of(s):
    acc = 0
    for w, n in enumerate(WORLD_STAGES):
        if s < acc + n:
            return "%d-%d" % (w + 1, s - acc + 1)
        acc += n
    return "%d-%d" % (len(WORLD_STAGES), WORLD_STAGES[-1])


def stage_of_label(label):
    w, k = (int(x) for x in label.split("-"))
    return sum(WORLD_STAGES[:w - 1]) + k - 1


def plan_hours(s):
    """Game hours at which the average player first beats stage s: world 1 quickly, then a time per
    stage that grows linearly up to LATE_STAGE_GROWTH times its first value."""
    w1 = WORLD_STAGES[0]
    if s < w1:
        return W1_END_H * ((s + 1) / w1) ** 1.3
    m = STAGE_COUNT - w1
    d0 = (CAMPAIGN_H - W1_END_H) * 3600.0 / (m * (1 + LATE_STAGE_GROWTH) / 2)
    k = s - w1 + 1                           # stages beaten after world 1, this one included
    step = d0 * (LATE_STAGE_GROWTH - 1) / max(1, m - 1)
    return W1_END_H + (k * d0 + step * k * (k - 1) / 2) / 3600.0


def _power_fit(y0, t1, y1, t2, y2):
    """(a, b) of y = y0 + a * t^b through (t1, y1) and (t2, y2)."""
    b = math.log((y2 - y0) / (y1 - y0)) / math.log(t2 / t1)
    return (y1 - y0) / t1 ** b, b


MEDIA_H = None                 # set below, once plan_hours is known
LEVEL_FIT = FORGE_FIT = None


def _fit_plan():
    global MEDIA_H, LEVEL_FIT, FORGE_FIT
    MEDIA_H = plan_hours(stage_of_label(MEDIA_STAGE) - 1)      # the player arrives at 5-8 after beating 5-7
    LEVEL_FIT = _power_fit(1.0, MEDIA_H, MEDIA_LEVEL, LEVEL_TOP_SHARE * CAMPAIGN_H, MAX_LEVEL)
    # Up to the media snapshot the factory grows like the early game (quickly at first), then evenly.
    FORGE_FIT = _power_fit(1.0, MEDIA_H, MEDIA_FORGE, 3.0 * MEDIA_H, 2 * MEDIA_FORGE)


_fit_plan()


def plan_level(h):              # the average player's level after h game hours (real number)
    a, b = LEVEL_FIT
    return min(MAX_LEVEL, 1.0 + a * max(0.0, h) ** b)


def plan_forge(h):              # the average player's factory level after h game hours (real number)
    if h > MEDIA_H:
        top_h = FORGE_TOP_SHARE * CAMPAIGN_H
        return min(FORGE_LEVELS, MEDIA_FORGE + (FORGE_LEVELS - MEDIA_FORGE) * (h - MEDIA_H) / (top_h - MEDIA_H))
    a, b = FORGE_FIT
    return 1.0 + a * max(0.0, h) ** b


def hours_of_level(level):      # inverse of plan_level
    a, b = LEVEL_FIT
    return ((level - 1.0) / a) ** (1.0 / b)


def hours_of_forge(level):      # inverse of plan_forge
    if level > MEDIA_FORGE:
        top_h = FORGE_TOP_SHARE * CAMPAIGN_H
        return MEDIA_H + (top_h - MEDIA_H) * (level - MEDIA_FORGE) / (FORGE_LEVELS - MEDIA_FORGE)
    a, b = FORGE_FIT
    return ((level - 1.0) / a) ** (1.0 / b)


DESIGN_TOP_LEVEL = 114         # enemies are never built for a player above this level, so the last
                               # stages leave the top levels as a margin rather than ask for all of them


def expected_level(s):
    return min(DESIGN_TOP_LEVEL, plan_level(plan_hours(s)))


def expected_forge_level(s, stage_count=STAGE_COUNT):
    return plan_forge(plan_hours(s))


# --- ranks: (en, vi, level cap) ---
RANKS = [
    ("Recruit", "Tân binh", 6), ("Private", "Binh nhì", 12), ("Corporal", "Hạ sĩ", 18),
    ("Sergeant", "Trung sĩ", 24), ("Staff Sergeant", "Thượng sĩ", 30), ("Warrant Officer", "Chuẩn úy", 36),
    ("Second Lieutenant", "Thiếu úy", 44), ("Lieutenant", "Trung úy", 52), ("Captain", "Đại úy", 60),
    ("Major", "Thiếu tá", 70), ("Lieutenant Colonel", "Trung tá", 76), ("Colonel", "Đại tá", 82),
    ("Senior Colonel", "Thượng tá", 88), ("Brigadier", "Thiếu tướng", 94), ("Major General", "Trung tướng", 99),
    ("Lieutenant General", "Thượng tướng", 104), ("General", "Đại tướng", 109), ("Field Marshal", "Nguyên soái", 120),
]
QUEST_STAGE_AT = 0.6           # a rank's stage quest asks for where the plan stands at this share of the
QUEST_FORGE_AT = 0.67          # rank's planned time, its factory quest likewise
# The factory quest is what most often holds a promotion back, and a late factory level takes hours.
# A rank whose factory quest asks for more than one level beyond the previous rank's gets a second,
# smaller one on the way (this many levels below its own), so that some quest is claimed while the
# player waits on the factory.
QUEST_FORGE_STEP = 1


def rank_of_level(level):
    """The rank the average player holds at a level: the first whose cap reaches it."""
    for r, (_, _, cap) in enumerate(RANKS):
        if level <= cap:
            return r
    return len(RANKS) - 1


# --- income by rank: passive bolts drive forging and with it the player's level ---
def bolts_per_hour(rank):
    return 40.0 + 8.0 * rank


def income(rank):               # (coin_every, coin_amt, bolt_every, bolt_amt)
    return (60.0, round(6 * 1.3 ** rank), round(3600.0 / bolts_per_hour(rank), 1), 1)


EXTRA_BOLTS = 1.25             # bolts from quests and raid sweeps, on top of passive income


# --- player base stats per level (level row): grow by LEVEL_GROWTH per level ---
LEVEL_GROWTH = 1.07
BASE_HP, BASE_ATK, BASE_DEF, BASE_AGL = 150, 15, 0.4, 20
EXP_PER_FORGE = 10


def level_stats(level):
    g = LEVEL_GROWTH ** (level - 1)
    return (round(BASE_HP * g), round(BASE_ATK * g), round(BASE_DEF * g), round(BASE_AGL + 0.8 * (level - 1)))


# The player's defence stays small beside its health: a stage lands hundreds of enemy hits, each a
# small share of the health, so a defence near the enemies' attack would make every point of it
# swing the damage taken (one item with a little less defence could triple it).
DEF_SCALE = 0.025              # defence multipliers of the slot profiles are scaled by this


# From the second rank to rank 7, a rank's levels are spread over the time its promotion waits on the
# factory: a player who reached the level cap long before the factory quest would stand at a flat
# power for hours (the gear is forged at the player's level), and then gain a whole rank at once.
FORGES_PER_H_EXTRA = 110.0     # forges an hour beyond the passive bolts (gem shop packs, quests, raids),
                               # as counted on the driver's runs in the middle ranks
FACTORY_WAIT_H = 0.23          # hours a factory upgrade waits beyond its timer (coins, the next stage)
RANK_EXP_SHARE = 0.9           # a rank's levels take this share of the time to its factory quest


def level_exp_need(level):
    """Experience from this level to the next: the forges of the planned time between the two."""
    dt = hours_of_level(level + 1) - hours_of_level(level)
    bolts = bolts_per_hour(rank_of_level(level)) * EXTRA_BOLTS * dt
    return max(20 + 5 * level, round(EXP_PER_FORGE * bolts))


def rank_exp_need(level):
    """Experience from this level to the next that spreads the rank's levels over its wait on the factory:
    the forges of a busy player between the promotion into the rank and the one out of it."""
    r = rank_of_level(level + 1)
    if r == 0 or r >= len(RANKS) - 1:
        return 0
    hours = RANK_EXP_SHARE * max(0.0, promotion_hours(r) - promotion_hours(r - 1))
    levels = RANKS[r][2] - RANKS[r - 1][2]
    return round(EXP_PER_FORGE * (bolts_per_hour(r) + FORGES_PER_H_EXTRA) * hours / levels)


# From rank 8 on, a rank's levels take the forges a busy player makes while the rank lasts, as counted
# on the driver (seeds 1-10, median, before these counts were used): its forging grows with the quest
# rewards, raid sweeps and gem shop packs far beyond what the passive bolts say, and levels planned on
# the passive rate were done hours before the factory quest let the promotion come. The player then
# stood at the level cap, and so did its gear (forged at the player's level) and its power.
# Rank 16 takes nine tenths of its count (3182): its promotion is the last one, and with the whole count
# it came in the campaign's last hour, or after it.
RANK_FORGES = {8: 1688, 9: 1888, 10: 1704, 11: 1658, 12: 2024, 13: 2586, 14: 1809, 15: 2654, 16: 2860}
RANK_FORGES_SHARE = 1.04       # a little more than the count: the last level of a rank comes with its
                               # promotion, not before it, so that the power never stands still at a cap


def exp_to_next(level):
    r = rank_of_level(level + 1)
    if r in RANK_FORGES:
        levels = RANKS[r][2] - RANKS[r - 1][2]
        return round(EXP_PER_FORGE * RANK_FORGES[r] * RANK_FORGES_SHARE / levels)
    return max(level_exp_need(level), rank_exp_need(level))


# --- gear: base numbers per item level, multipliers per slot, rarities ---
GEAR_LEVELS = 140              # rows of level_base (player level plus the random offset)


def gear_base(level):
    """(B1 for atk/hp/def, B2 for agl) of an item level."""
    return (6.0 * LEVEL_GROWTH ** (level - 1), 1.5 + 0.06 * (level - 1))


# Rows: atk, hp, def, agl multipliers of the slots cannon, plating, tracks, engine, sight, ammo,
# radar, gadget.
_PROFILE_SHAPES = {
    "standard": [[1.6, 0, 0, 0], [0, 10, 0.8, 0], [0, 4, 0.3, 1.5], [0.4, 5, 0, 1.0],
                 [1.0, 0, 0.2, 0.6], [1.4, 0, 0, 0.2], [0.3, 3, 0.4, 0.8], [0.5, 4, 0.5, 0.4]],
    "heavy": [[1.4, 2, 0.2, 0], [0, 12, 1.0, 0], [0, 5, 0.5, 1.1], [0.3, 6, 0.2, 0.8],
              [0.9, 1, 0.3, 0.4], [1.3, 0, 0.1, 0.1], [0.2, 4, 0.5, 0.6], [0.4, 5, 0.6, 0.3]],
    "swift": [[1.7, 0, 0, 0.3], [0, 9, 0.6, 0.3], [0, 3, 0.2, 2.0], [0.5, 4, 0, 1.4],
              [1.1, 0, 0.1, 0.9], [1.5, 0, 0, 0.4], [0.3, 2, 0.3, 1.1], [0.6, 3, 0.4, 0.6]],
}
PROFILES = {name: [[a, h, round(d * DEF_SCALE, 4), g] for a, h, d, g in rows] for name, rows in _PROFILE_SHAPES.items()}

# (tier, plus, profile). Rarity index = position. Tiers 0-9 are rusty .. mythic.
RARITY_ROWS = [
    (0, 0, "standard"), (1, 0, "standard"), (2, 0, "standard"), (3, 0, "heavy"), (4, 0, "swift"),
    (5, 0, "standard"), (5, 1, "heavy"), (6, 0, "swift"), (6, 1, "standard"),
    (7, 0, "heavy"), (7, 1, "swift"), (8, 0, "standard"), (8, 1, "heavy"), (8, 2, "swift"),
    (9, 0, "standard"), (9, 1, "heavy"), (9, 2, "swift"),
]
# The rarity rows grow less than the levels do over the hours they take: a factory level moves the odds
# up by a jump, while levels come steadily, and a player whose power came mostly from the factory stood
# at one stage from one factory level to the next.
RARITY_MULT_GROWTH = 1.25      # stat multiplier per rarity row
STAT_DEV = 0.12                # relative spread of the four stats
SUB_FROM_TIER = 2              # items from this tier on carry one sub-stat
RES_FROM_TIER = 4              # items from this tier on carry one resistance
SUB_DEV = 0.25


def rarity_mult(i):
    return round(RARITY_MULT_GROWTH ** i, 4)


# Sub-stats grow slowly with rarity and stay small: chances make fights random, and an item's sub-stat
# and resistance are of a random kind, so two players of one power differ in what a themed stage asks of
# them by the sub-stats they happen to hold. A game of long marathons wants the player's growth to show
# in steady stats more than in luck.
def rarity_sub(i):
    return round(0.01 + 0.002 * i, 4)


def rarity_res(i):
    return round(0.008 + 0.0018 * i, 4)


# --- factory: odds centred on a rarity that moves up with the level ---
# A narrow bell that reaches far: the best rarity a level allows is rare, so a player who forges a lot
# fills the slots with it over hours rather than at once when the level comes.
ODDS_SPREAD = 0.9              # width of the rarity bell around the centre
ODDS_REACH = 3                 # rarities up to centre + this are possible at a level
CENTRE_AT_MEDIA = 4.0          # odds centre at factory level 10: the best items are rarities 5 and 6
CENTRE_AT_TOP = 12.5           # odds centre at the last factory level


def odds_centre(level):
    if level <= MEDIA_FORGE:
        return CENTRE_AT_MEDIA * (level - 1) / (MEDIA_FORGE - 1)
    return CENTRE_AT_MEDIA + (CENTRE_AT_TOP - CENTRE_AT_MEDIA) * (level - MEDIA_FORGE) / (FORGE_LEVELS - MEDIA_FORGE)


GEAR_ABOVE_CENTRE = 1.0        # the equipped items sit this many rarities above the odds centre
EARLY_GEAR_STAGES = 6          # a new player's gear is assumed to fill up over these stages


def gear_share(s):
    return min(1.0, (s + 1) / EARLY_GEAR_STAGES)


FORGE_TIMER_SHARE = 1.00       # share of the planned time between two factory levels spent on the timer
FORGE_COST_SHARE = 0.45        # share of the planned coin income of that time that the upgrade costs
FIRST_UPGRADE_H = 0.12         # the first factory upgrade is planned this early


def planned_forge_hours(level):
    return FIRST_UPGRADE_H if level == 2 else max(FIRST_UPGRADE_H, hours_of_forge(level))


def coins_per_hour(h):
    """Planned coin income at a game hour: selling the forged items and passive coins."""
    level = plan_level(h)
    rank = rank_of_level(level)
    sells = bolts_per_hour(rank) * EXTRA_BOLTS * (BALANCE_SELL[0] + BALANCE_SELL[1] * level)
    coin_every, coin_amt, _, _ = income(rank)
    return sells + coin_amt * 3600.0 / coin_every


def upgrade_steps(level):
    return min(3 + level // 3, 8)


# The first session should reach automatic forging: the timers up to that level and the seven after
# it are short and fixed (the factory of the 5-8 snapshot stands near level 10 only if levels 6 to 10
# come quickly too; worlds 4 and 5 are fought while the factory climbs from 8 to 10, and a timer of
# five hours there held the players of most seeds at one stage until it ran out). The time they no
# longer take is partly spread over the later timers (CARRY_TO, in proportion to their planned length);
# a long timer is a wall of its own, so it is spread thin.
EARLY_TIMER_SEC = {3: 900.0, 4: 2700.0, 5: 5400.0, 6: 9000.0, 7: 12000.0, 8: 10800.0, 9: 10800.0, 10: 10800.0}
CARRY_SHARE = 0.3              # share of the time saved early that the later timers take on
CARRY_TO = range(6, FORGE_LEVELS + 1)
# Coins are worth keeping in hand only when they buy something: from this factory level on a paid step
# costs this many times the planned share of the coin income.
LATE_COST_FROM, LATE_COST_MULT = 6, 4.0
# Levels 8 to 10 have the three-hour timers above, shorter than the planned time between them: their
# paid steps cost a quarter less, or coins held these upgrades for hours beyond their timers.
EASED_COST = {8: 0.75, 9: 0.75, 10: 0.75}


def planned_upgrade_sec(level):
    return 3600.0 * FORGE_TIMER_SHARE * (planned_forge_hours(level) - planned_forge_hours(level - 1))


def upgrade_sec(level):
    if level in EARLY_TIMER_SEC:
        return round(EARLY_TIMER_SEC[level])
    planned = planned_upgrade_sec(level)
    if level in CARRY_TO:
        saved = CARRY_SHARE * sum(planned_upgrade_sec(lv) - sec for lv, sec in EARLY_TIMER_SEC.items())
        planned += saved * planned / sum(planned_upgrade_sec(lv) for lv in CARRY_TO)
    return round(planned)


def factory_hours(level):
    """Game hours at which a player who upgrades as soon as the timers allow reaches a factory level."""
    return sum(upgrade_sec(lv) / 3600.0 + FACTORY_WAIT_H for lv in range(2, level + 1))


def rank_forge_quest(r):
    """The factory level asked by the factory quest of rank r (below 2: none)."""
    enter = hours_of_level(RANKS[r - 1][2]) if r > 0 else 0.0
    full = hours_of_level(RANKS[r][2])
    return int(plan_forge(enter + QUEST_FORGE_AT * (full - enter)))


def promotion_hours(r):
    """Game hours at which the factory quest of rank r is met, which is what holds its promotion."""
    return factory_hours(max(1, rank_forge_quest(r)))


def upgrade_cost(level):        # coins per paid step of the upgrade to this level
    h0, h1 = planned_forge_hours(level - 1), planned_forge_hours(level)
    total = FORGE_COST_SHARE * coins_per_hour(h0) * (h1 - h0)
    if level >= LATE_COST_FROM:
        total *= LATE_COST_MULT
    total *= EASED_COST.get(level, 1.0)
    return max(50, round(total / upgrade_steps(level), -1))


HAMMERS = [[1, 1], [6, 2], [10, 3], [16, 4], [24, 5]]

# --- enemies: kinds as multipliers of the stage's base enemy (hp, atk, def, agl) ---
KINDS = {
    "scout": (0.7, 0.9, 0.6, 1.25),
    "gunner": (0.8, 1.25, 0.8, 1.0),
    "brute": (1.5, 0.8, 1.4, 0.75),
    "boss": (2.6, 1.3, 1.3, 1.05),
    "raid": (1.0, 1.0, 1.2, 1.0),      # a raid boss fights alone: its strength is in the floor's knobs
}
HITS_TO_KILL = 10.0             # player's hits to destroy a base enemy (fewer: shorter fights, so a
                               # player who plays in short sessions gets through a stage in fewer days)
WORLD_DIFFICULTY = {0: 0.97, 1: 0.97, 2: 0.97, 3: 0.97, 4: 0.92, 7: 0.95, 8: 0.96, 9: 0.93}
                               # measured corrections per world (index): the first worlds, whose shorter
                               # stages fall behind the plan, world 5, whose waves first hold four tanks
                               # and whose stuns hold the player back more than their expected value
                               # says, and the last, where the factory is maxed and levels come slowly,
                               # ask a little less
DIFFICULTY = 1.02              # campaign enemies are built for a player this much stronger than the plan's
FIRST_FIGHT_KEEP = 0.30        # the gearless player keeps this share of its health through stage 1-1
# Every stage is built for the planned player of its own place in the campaign, so that each one asks
# for a small step of growth: the waiting between two new best stages is the time the power takes to
# grow by one stage's step. (Pairs of an easy stage and a harder one made that step twice as large,
# and the longest waits twice as long.)
STAGE_KEEP = 0.10              # the planned player of a stage keeps this share of its health through it
ENEMY_DEF_SHARE = 0.3          # base enemy defence as a share of the player's attack
DMG_SHARE_BASE = 0.0036        # base enemy hit as a share of the player's health ...
DMG_SHARE_RAMP = 0.0012        # ... plus this much from a world's first to its last stage
THEME_SUB_BASE = 0.05          # a themed world's sub-stat on its enemies ...
THEME_SUB_RAMP = 0.02          # ... growing a little over the world
LATE_RES_FROM_WORLD = 6        # enemies from this world (1-based) on carry resistances
LATE_RES = 0.04


def waves_of_stage(world, k):
    """Number of waves of stage k (0-based) of a world."""
    if world == 0:
        return 1 if k < 2 else (2 if k < 6 else 3)
    return min(5, 4 + world // 4 + (1 if k >= WORLD_STAGES[world] // 2 else 0))


def tanks_cap(world, k):
    """Most tanks in one wave."""
    if world == 0:
        return 1 if k < 3 else (2 if k < 10 else 3)
    return min(4, 3 + world // 4)


def dmg_share(world, progress, waves, cap):
    """Base enemy hit as a share of the player's health, smaller where a stage holds more fighting: the
    player destroys a wave's tanks one after the other, so a wave of n tanks lands about n(n+1)/2 times
    HITS_TO_KILL enemy hits."""
    return (DMG_SHARE_BASE + DMG_SHARE_RAMP * progress) * 22.5 / (waves * cap * (cap + 1) / 2) * 7.0 / HITS_TO_KILL


def coins_per_wave(s, enemies):
    return round(6 * 1.011 ** s * (1 + 0.5 * (enemies - 1)))


# --- raid ---
RAID_FLOORS = 40
RAID_ROUNDS = 40
RAID_HITS_TO_KILL = 8.0
RAID_DMG_SHARE = 0.05
# A floor's boss is this much of the floor's strength, plus the second figure times the floor's place
# in its group of five (every fifth floor is the hardest): a small swing keeps raid wins coming at a
# steady pace rather than in bursts after the easy floors.
RAID_RAMP = (0.9, 0.1)
RAID_FIRST_H = 0.5             # floor 1 is planned right after the raid unlocks ...
RAID_LAST_SHARE = 0.92         # ... the last one at this share of the campaign time


def raid_hours(floor):
    return RAID_FIRST_H + (RAID_LAST_SHARE * CAMPAIGN_H - RAID_FIRST_H) * floor / (RAID_FLOORS - 1)


def raid_stage(floor):          # the campaign stage whose player a floor's boss is built for
    h = raid_hours(floor)
    s = 0
    while s < STAGE_COUNT - 1 and plan_hours(s) < h:
        s += 1
    return s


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
BALANCE_SELL = (5.0, 1.5)      # sell_base, sell_coef
BALANCE = {
    "start": {"coins": 100, "gems": 50, "bolts": 30},
    "crit_mult": 2,
    "cp": {"atk": 4, "hp": 1, "def": 3, "agl": 2, "sub": 2000.0},
    "sell_base": BALANCE_SELL[0],
    "sell_coef": BALANCE_SELL[1],
    "lvl_dev_min": -2,
    "lvl_dev_max": 1,
    "exp_per_forge": EXP_PER_FORGE,
    "unlock": {"offline": 3, "forge_upgrade": "1-5", "auto_forge": 3, "raid": 8, "shop": 3},
    "offline_first": 600.0,
    # Passive income accrues for at most this long: a player who is away all day collects a few hours
    # of it, not a whole day's, so coins keep their worth against the factory's prices.
    "offline_max": 5400.0,
    "offline_popup_min": 300.0,
    "turbo_sec": 300.0,
    "ad_skip_sec": 900.0,
    "max_rounds": ROUND_LIMIT,
    "daily_crate": {"coins": 500, "gems": 10, "bolts": 20},
    "gem_shop": [
        # Bolts are the gem sink that never runs dry: the small pack has no daily limit.
        {"id": "bolts0", "price": 20, "daily": -1, "reward": {"bolts": 25}},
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
    # Between two levels the stats are interpolated, so that the demand grows smoothly from stage to stage.
    real_level = expected_level(s)
    level = int(real_level)
    lf = real_level - level
    lo_stats, hi_stats = level_stats(level), level_stats(min(MAX_LEVEL, level + 1))
    hp, atk, df, agl = ((1 - lf) * a + lf * b for a, b in zip(lo_stats, hi_stats))
    flevel = expected_forge_level(s, stage_count)
    # The equipped items: the best of many forges, a little above the odds' centre at the factory level
    # (interpolated between two factory levels), and never above the best rarity the odds can give.
    lo = max(1, min(FORGE_LEVELS, int(flevel)))
    hi = min(FORGE_LEVELS, lo + 1)
    frac = flevel - lo
    centre = (1 - frac) * odds_centre(lo) + frac * odds_centre(hi)
    top = max(r for r, _ in forge_levels[lo - 1]["odds"])
    rarity = min(centre + GEAR_ABOVE_CENTRE, top + frac)
    mult = gear_share(s) * RARITY_MULT_GROWTH ** rarity
    g_lo, g_hi = gear_base(max(1, level - 1)), gear_base(max(1, level))
    b1, b2 = ((1 - lf) * a + lf * b for a, b in zip(g_lo, g_hi))
    for slot in range(8):
        # The average of the three profiles: the player mixes items of every rarity.
        rows = [PROFILES[name][slot] for name in PROFILES]
        p = [sum(col) / len(rows) for col in zip(*rows)]
        atk += mult * b1 * p[0]
        hp += mult * b1 * p[1]
        df += mult * b1 * p[2]
        agl += mult * b2 * p[3]
    return hp, atk, df, agl


def expected_rarity(s):
    """The rarity row of the average player's items at stage s."""
    lo = max(1, min(FORGE_LEVELS, int(expected_forge_level(s))))
    return max(0, min(len(RARITY_ROWS) - 1, int(round(odds_centre(lo) + GEAR_ABOVE_CENTRE))))


def expected_subs(s, forge_levels):
    """The average player's sub-stats at stage s: eight items of the modelled rarity, each with one
    sub-stat (and from tier RES_FROM_TIER on one resistance) spread evenly over the six kinds."""
    rarity = expected_rarity(s)
    tier = RARITY_ROWS[rarity][0]
    share = gear_share(s) * 8.0 / 6.0
    subs = {}
    for k in SUB_KEYS[:6]:
        subs[k] = share * rarity_sub(rarity) if tier >= SUB_FROM_TIER else 0.0
    for k in SUB_KEYS[6:]:
        subs[k] = share * rarity_res(rarity) if tier >= RES_FROM_TIER else 0.0
    return subs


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
    """The (kind, count) pairs of one wave: 1 to 3 kinds, at most tanks_cap tanks."""
    cap = tanks_cap(world, stage_in_world)
    is_boss = waves >= 2 and wave == waves - 1
    plain = ["scout", "gunner", "brute"]
    if is_boss:
        # Escorts of at most two kinds, so that the wave holds at most three kinds with its boss.
        escorts = rng.randint(0, cap - 1)
        kinds = rng.sample(plain, 2)
        pairs = sorted(((rng.choice(kinds), 1) for _ in range(escorts)), key=lambda p: kinds.index(p[0]))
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


LEECH_RES_ITEMS = 6.0          # campaign enemies resist this many items' worth of the player's leech


def leech_guard(s):
    """Leech resistance of the enemies of stage s. The player's hits are large beside the enemies' (it
    destroys a tank in about ten hits and takes hundreds), so a few points of leech heal all the damage
    of a wave: whether a stage was won hung on how many of the items happened to carry leech, which
    their power hardly counts. A player who swapped a leech item for one of more power then lost the
    stages it had just won at full health, nine in a row, for hours. The enemies resist the leech of
    all but the builds richest in it."""
    rarity = expected_rarity(s)
    if RARITY_ROWS[rarity][0] < SUB_FROM_TIER:      # the planned items carry no sub-stats yet
        return 0.0
    return LEECH_RES_ITEMS * rarity_sub(rarity)


def stage_outcome(player, psubs, waves):
    """Health share the player keeps through a stage's waves (chances by their expected value), or a
    negative number when a wave is not won: minus the share of the waves left."""
    p = tuple(int(x) for x in player)
    hp = float(p[0])
    for i, wave in enumerate(waves):
        result, hp = chance_fight(hp, p, psubs, wave, ROUND_LIMIT)
        if result != "win":
            return -(len(waves) - i) / len(waves)
    return hp / p[0]


def calibrated_rows(player, psubs, plans, share, subs, keep):
    """Enemy rows (one per kind) for a stage whose waves are plans (lists of (kind, count)), scaled so
    that the given player keeps about the share keep of its health through the stage. Wave kinds and
    counts vary from stage to stage; the scale evens out how hard that makes each stage."""
    kinds = sorted({kind for plan in plans for kind, _ in plan})

    def rows_at(scale):
        scaled = (player[0] * scale, player[1] * scale, player[2] * scale, player[3])
        return {kind: enemy_row(scaled, kind, HITS_TO_KILL, share, subs) for kind in kinds}

    def outcome(scale):
        rows = rows_at(scale)
        return stage_outcome(player, psubs, [[rows[k] for k, c in plan for _ in range(c)] for plan in plans])

    lo, hi = 0.3, 3.0
    for _ in range(16):
        mid = math.sqrt(lo * hi)
        if outcome(mid) > keep:
            lo = mid
        else:
            hi = mid
    return rows_at(lo)


def stage_player(w, s, forge_levels):
    """(hp, atk, def, agl) of the player that stage s, in world w, is built for."""
    php, patk, pdef, pagl = expected_player(s, STAGE_COUNT, forge_levels)
    scale = DIFFICULTY * WORLD_DIFFICULTY.get(w, 1.0)
    return (php * scale, patk * scale, pdef * scale, pagl)


def build_campaign(forge_levels):
    rng = random.Random(SEED)
    rows = []            # the campaign enemy table
    worlds = []
    s = 0
    for w, n_stages in enumerate(WORLD_STAGES):
        en, vi, biome, theme = WORLDS[w]
        stages = []
        for k in range(n_stages):
            progress = k / max(1, n_stages - 1)
            player = stage_player(w, s, forge_levels)
            waves_n = waves_of_stage(w, k)
            share = dmg_share(w, progress, waves_n, tanks_cap(w, k))
            subs = theme_subs(w, progress)
            subs["leech_res"] = subs.get("leech_res", 0.0) + leech_guard(s)
            plans = [wave_plan(rng, w, k, n_stages, v, waves_n) for v in range(waves_n)]
            if s == 0:
                # The very first fight comes before any forge: it is built for the bare level-1
                # player, who wins it; forging is taught by the stages after it.
                kind_rows = calibrated_rows(level_stats(1), {}, plans, share, subs, FIRST_FIGHT_KEEP)
            else:
                kind_rows = calibrated_rows(player, expected_subs(s, forge_levels), plans, share, subs, STAGE_KEEP)
            row_of = {}
            for kind in sorted(kind_rows):
                row_of[kind] = len(rows)
                rows.append(kind_rows[kind])
            waves = []
            for plan in plans:
                pairs = [[row_of[kind], count] for kind, count in plan]
                tanks = sum(count for _, count in plan)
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
        bosses.append(enemy_row(player, "raid", RAID_HITS_TO_KILL * (RAID_RAMP[0] + RAID_RAMP[1] * ramp),
                                RAID_DMG_SHARE * (RAID_RAMP[0] + RAID_RAMP[1] * ramp), subs))
        first = {"gems": 20 + 5 * f, "bolts": 10 + 2 * f}
        if f % 5 == 4:
            first["turbo"] = 1 + f // 10
        repeat = {"coins": round(200 * 1.12 ** f), "bolts": 3 + f // 4}
        floors.append({"e": f, "n": 1, "r": RAID_ROUNDS, "first": first, "repeat": repeat})
    return {"floors": floors, "key_every_sec": RAID_KEY_EVERY_SEC, "key_cap": RAID_KEY_CAP}, bosses


def build_ranks():
    stage_count = sum(WORLD_STAGES)
    ranks = []
    prev_flevel = 0             # the factory level asked by the previous rank
    for r, (en, vi, cap) in enumerate(RANKS):
        quests = []
        if r < len(RANKS) - 1:
            # The stage and factory quests fall inside the planned time of the rank, between the
            # promotion into it and its level cap, so that claims come steadily.
            enter = hours_of_level(RANKS[r - 1][2]) if r > 0 else 0.0
            full = hours_of_level(cap)
            h = enter + QUEST_STAGE_AT * (full - enter)
            s = 0
            while s < stage_count - 1 and plan_hours(s + 1) <= h:
                s += 1
            quests.append({"t": "level", "v": cap, "reward": {"gems": 10 + 5 * r, "bolts": 10 + 5 * r}})
            quests.append({"t": "stage", "v": stage_label_of(s), "reward": {"coins": round(300 * 1.5 ** r)}})
            flevel = rank_forge_quest(r)
            if flevel >= 2:
                # The quest on the way takes the gems of the factory quest, which keeps its turbo.
                between = flevel - QUEST_FORGE_STEP
                gate = {"turbo": 1 + r // 3, "gems": 15}
                if prev_flevel >= 2 and between > prev_flevel:
                    quests.append({"t": "forge", "v": between, "reward": {"gems": gate.pop("gems")}})
                quests.append({"t": "forge", "v": flevel, "reward": gate})
            prev_flevel = flevel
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


def chance_fight(player_hp, player, psubs, enemies, rounds):
    """Returns (result, player hp left) of a fight in which every chance acts by its expected value:
    critical hits, combos and counters add to the damage, dodges and stuns take from it, leech heals.
    psubs is the player's map of sub-stats; each enemy row carries its own after its four stats."""
    def eff(a, b):
        return max(0.0, a - b)
    # A critical hit deals crit_mult times the damage: a chance c adds c * (crit_mult - 1) hits.
    crit_extra = BALANCE["crit_mult"] - 1
    hp = float(player_hp)
    max_hp = float(player[0])
    foes = []
    for e in enemies:
        es = dict(zip(SUB_KEYS, e[4:]))
        foes.append({"hp": float(e[0]), "atk": e[1], "def": e[2], "agl": e[3], "s": es})
    for _ in range(rounds):
        alive = [f for f in foes if f["hp"] > 0]
        if not alive:
            return "win", hp
        n = len(alive)
        target = alive[0]
        ts = target["s"]
        # The player's hit on the first enemy, with its counters earned from every enemy's attack.
        stunned = min(0.9, sum(eff(f["s"]["stun"], psubs.get("stun_res", 0.0)) for f in alive))
        mult = (1 + eff(psubs.get("crit", 0.0), ts["crit_res"]) * crit_extra) * (1 + eff(psubs.get("combo", 0.0), ts["combo_res"]))
        mult *= (1 - min(0.9, eff(ts["dodge"], psubs.get("dodge_res", 0.0))))
        mult *= (1 - stunned) + n * eff(psubs.get("counter", 0.0), ts["counter_res"])
        dealt = max(1, player[1] - target["def"]) * mult
        hp = min(max_hp, hp + dealt * eff(psubs.get("leech", 0.0), ts["leech_res"]))
        p_first = player[3] >= max(f["agl"] for f in alive)
        # Every enemy's attack; the player's stun holds back the enemy it hits.
        taken = 0.0
        for k, f in enumerate(alive):
            fs = f["s"]
            m = (1 + eff(fs["crit"], psubs.get("crit_res", 0.0)) * crit_extra) * (1 + eff(fs["combo"], psubs.get("combo_res", 0.0)))
            m *= (1 - min(0.9, eff(psubs.get("dodge", 0.0), fs["dodge_res"])))
            if k == 0:
                m *= (1 - eff(psubs.get("stun", 0.0), fs["stun_res"])) + eff(fs["counter"], psubs.get("counter_res", 0.0))
            taken += max(1, f["atk"] - player[2]) * m
        if p_first:
            target["hp"] -= dealt
            if target["hp"] <= 0:
                taken -= max(1, target["atk"] - player[2])
            hp -= max(0.0, taken)
        else:
            hp -= taken
            if hp > 0:
                target["hp"] -= dealt
        if hp <= 0:
            return "lose", 0.0
        if all(f["hp"] <= 0 for f in foes):
            return "win", hp
    return "draw", hp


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
