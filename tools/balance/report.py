#!/usr/bin/python3
"""Balance report: plays the campaign headless for several seeds and checks it against our targets.

Usage: python3 tools/balance/report.py --binary ./build/zultanks [--seeds 5] [--jobs 6] [--seconds 3]
Writes build/balance/report.html (with PNG charts beside it) and build/balance/summary.json, and exits
with 1 when a target fails. Four variants are played per seed, each in its own process and save folder:
the normal game, one whose factory upgrade can never unlock, and one without passive income (both made
by editing a temporary copy of the data files, the game itself is unchanged), and the person-like
player (the driver's --person: sessions with time away, a few forges at a time, calendar days), whose
game hours are the hours played.
"""
import argparse
import concurrent.futures
import html
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import balance_parse as bp  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
MAX_JOBS = 4                 # the machine is shared: never more processes than this
MEDIA_LABEL = "5-8"          # the snapshot stage of the media setup and its player
MEDIA_LEVEL, MEDIA_RANK, MEDIA_FORGE = 62, 9, 10
MEDIA_RARITY = (5, 6)        # rarities equipped by the media setup
MEDIA_TOLERANCE = 0.25


# ----------------------------------------------------------------------------------------------
# Content read from the data files
# ----------------------------------------------------------------------------------------------

class Content:
    def __init__(self, res):
        def load(name):
            with open(os.path.join(res, "data", name + ".json"), encoding="utf-8") as f:
                return json.load(f)
        self.campaign = load("campaign")
        self.forge = load("forge")
        self.levels = load("levels")["rows"]
        self.ranks = load("ranks")["ranks"]
        self.raid = load("raid")
        self.bal = load("balance")
        self.index = bp.StageIndex([len(w["stages"]) for w in self.campaign["worlds"]])

    def cp_of(self, stats):
        w = self.bal["cp"]
        sub_sum = sum(v for k, v in stats.items() if k not in ("hp", "atk", "def", "agl"))
        return (int(w["atk"]) * int(stats.get("atk", 0)) + int(w["hp"]) * int(stats.get("hp", 0)) +
                int(w["def"]) * int(stats.get("def", 0)) + int(w["agl"]) * int(stats.get("agl", 0)) +
                int(math.floor(abs(float(w["sub"]) * sub_sum) + 0.5)) * (1 if sub_sum >= 0 else -1))

    def level_cp(self, level):
        row = self.levels[max(0, min(len(self.levels) - 1, level - 1))]
        return self.cp_of({"hp": row[1], "atk": row[2], "def": row[3], "agl": row[4]})

    def set_cp(self, rarity, level):
        """Power of eight typical equipped items (one per slot) of a rarity and item level. The stat
        shape is the average of all profiles, since an equipped set mixes items of several rarities
        (and a rarity's own profile would make the curve jump up and down between rarities)."""
        rows = self.forge["rarities"]
        row = rows[max(0, min(len(rows) - 1, rarity))]
        base = self.forge["level_base"]
        b1, b2 = base[max(0, min(len(base) - 1, level - 1))]
        profiles = list(self.forge["profiles"].values())
        total = 0
        for slot in range(8):
            p = [sum(prof[slot][k] for prof in profiles) / len(profiles) for k in range(4)]
            # An equipped item is the best of several forged ones of its kind: the best of five draws
            # spread evenly over 1 - dev .. 1 + dev sits at two thirds of the spread above the middle.
            m = float(row["mult"]) * (1.0 + float(row["dev"]) * 2.0 / 3.0)
            item = {"atk": int(m * b1 * p[0]), "hp": int(m * b1 * p[1]), "def": int(m * b1 * p[2]),
                    "agl": int(m * b2 * p[3])}
            if row["has_sub"]:
                item["sub"] = float(row["sub"])
            if row["has_res"]:
                item["res"] = float(row["res"])
            total += self.cp_of(item)
        return total

    def equivalent_rarity(self, cp, level):
        """The (fractional) rarity whose items at the player's level give the equipped power cp minus
        the level's own power: a reading of the equipped rarities from the power figure alone."""
        gear = cp - self.level_cp(level)
        item_level = max(1, level + (int(self.bal["lvl_dev_min"]) + int(self.bal["lvl_dev_max"])) // 2)
        curve = [self.set_cp(r, item_level) for r in range(len(self.forge["rarities"]))]
        if gear <= curve[0]:
            return 0.0
        for r in range(1, len(curve)):
            if gear <= curve[r]:
                lo, hi = math.log(max(1, curve[r - 1])), math.log(max(1, curve[r]))
                return r - 1 + (math.log(gear) - lo) / max(1e-9, hi - lo)
        return float(len(curve) - 1)


# ----------------------------------------------------------------------------------------------
# Running the driver
# ----------------------------------------------------------------------------------------------

VARIANTS = {                  # (change to the balance data or None, extra driver options)
    "normal": (None, []),
    "no_factory": (("unlock", "forge_upgrade", "99-99"), []),   # a label naming no stage: never unlocks
    "no_passive": (("unlock", "offline", 100000), []),          # a level nobody reaches: income never starts
    "person": (None, ["--person"]),
}
FULL_RUNS = ("normal", "person")   # variants played to the campaign's end


def make_res(variant, res, tmp):
    """The resource folder of a variant: the game's own, or a temporary copy with one balance value
    changed (data/ and lang/ copied, every other top-level entry linked)."""
    change = VARIANTS[variant][0]
    if change is None:
        return res
    out = os.path.join(tmp, "res_" + variant)
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(res):
        src = os.path.join(res, name)
        dst = os.path.join(out, name)
        if name in ("data", "lang"):
            shutil.copytree(src, dst)
        elif name not in ("build", ".git"):
            os.symlink(src, dst)
    path = os.path.join(out, "data", "balance.json")
    with open(path, encoding="utf-8") as f:
        bal = json.load(f)
    bal[change[0]][change[1]] = change[2]
    with open(path, "w", encoding="utf-8") as f:
        json.dump(bal, f, ensure_ascii=False, indent=1)
    return out


def run_one(binary, res, seed, seconds, work, extra=()):
    """Runs the driver once; returns (console lines, path of the event log)."""
    os.makedirs(work, exist_ok=True)
    events = os.path.join(work, "events.jsonl")
    if os.path.exists(events):
        os.remove(events)
    env = dict(os.environ)
    env.update({"ZUL_USER_DIR": work, "ZUL_EVENTS_FILE": events, "SDL_AUDIODRIVER": "dummy",
                "MESA_SHADER_CACHE_DISABLE": "true", "ZUL_RES": res})
    cmd = [binary, "--headless", "--autotest=%g" % seconds, "--seed=%d" % seed, "--res=" + res] + list(extra)
    proc = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=seconds * 4 + 120, check=False)
    if proc.returncode != 0:
        raise RuntimeError("%s exited with %d: %s" % (" ".join(cmd), proc.returncode, proc.stderr[-2000:]))
    return proc.stdout.splitlines(), events


def play(job):
    """One variant of one seed: runs (longer when the campaign was not finished) and reads the results."""
    binary, res, variant, seed, seconds, work, content_res, horizon_h = job
    content = Content(content_res)
    for attempt in range(3):
        lines, events = run_one(binary, res, seed, seconds, work, VARIANTS[variant][1])
        progress, raid_lines, summary = bp.parse_console(lines)
        extras = bp.parse_extras(lines)
        with open(events, encoding="utf-8") as f:
            stages, raids = bp.read_events(f, content.index, stop_after_h=horizon_h,
                                           stop_on_win_of=content.index.count - 1 if horizon_h is None else None)
        correction = bp.anchor_clock(stages, raids, progress)
        end_k = bp.campaign_end(stages, content.index)
        covered = stages and stages[-1]["t"] >= (horizon_h or 0.0)
        if (variant in FULL_RUNS and end_k is not None) or (variant not in FULL_RUNS and covered):
            break
        seconds *= 3
    os.remove(events)
    return {"variant": variant, "seed": seed, "seconds": seconds, "correction_h": correction,
            "progress": progress, "raid_lines": raid_lines, "extras": extras,
            "summary": summary, "stages": stages, "raids": raids}


# ----------------------------------------------------------------------------------------------
# Measuring one normal run
# ----------------------------------------------------------------------------------------------

def measure(run, content):
    idx = content.index
    stages, progress = run["stages"], run["progress"]
    end_k = bp.campaign_end(stages, idx)
    m = {"seed": run["seed"], "finished": end_k is not None, "plays": len(stages)}
    upto = stages if end_k is None else stages[:end_k + 1]
    t_end = upto[-1]["t"] if upto else math.nan
    m["campaign_h"] = t_end if end_k is not None else math.inf
    m["clock_error_h"] = bp.clock_error_h(stages, progress)
    m["correction_h"] = run["correction_h"]
    fw = bp.first_wins(upto)
    m["world1_h"] = fw.get(idx.last_of_world(0), math.inf)
    # The first fight: won, and fought with the bare level-1 player's power (no gear yet).
    m["first_gearless_win"] = bool(upto) and upto[0]["s"] == 0 and upto[0]["win"] and \
        upto[0]["cp"] == content.level_cp(1)
    auto_lv = int(content.bal["unlock"]["auto_forge"])
    m["auto_forge_h"] = bp.factory_time(run["extras"], stages, auto_lv)
    if m["auto_forge_h"] is None:
        m["auto_forge_h"] = math.inf
    eco = run["extras"]["economy"]
    m["economy"] = eco
    m["coins_spent_share"] = eco["coins_spent"] / max(1, eco["coins_earned"]) if eco else math.nan
    m["gems_spent_share"] = eco["gems_spent"] / max(1, eco["gems_earned"]) if eco else math.nan
    m["days"] = eco["days"] if eco else None
    # World 2 against world 1: first-win hours per stage (a cliff is a sudden jump at the border).
    w1, w2 = idx.last_of_world(0), idx.last_of_world(1)
    w1_h = fw.get(w1, math.inf)
    w2_h = fw.get(w2, math.inf) - w1_h
    m["w2_per_stage_over_w1"] = (w2_h / idx.world_sizes[1]) / max(1e-9, w1_h / idx.world_sizes[0])

    # The media snapshot: the first play of the stage "5-8".
    media_s = idx.number(MEDIA_LABEL)
    first = next((st for st in upto if st["s"] == media_s), None)
    if first is not None:
        # Rank and factory level: the progress lines just before and after that play bracket them;
        # the one nearer in game time gives the figure.
        before, after = bp.state_at(progress, first["i"])
        ranks = [p["rank"] for p in (before, after) if p is not None]
        forges = [p["forge"] for p in (before, after) if p is not None]
        near = [p for p in (before, after) if p is not None]
        near.sort(key=lambda p: abs(stages[min(len(stages), p["stages"]) - 1]["t"] - first["t"]))
        m["media"] = {"level": first["level"], "cp": first["cp"], "rank": ranks, "forge": forges,
                      "rank_near": near[0]["rank"], "forge_near": near[0]["forge"],
                      "rarity": content.equivalent_rarity(first["cp"], first["level"]), "t": first["t"]}
    else:
        m["media"] = None

    w = bp.walls(upto)
    m["walls"] = w[:5]
    m["wall_share"] = (w[0][0] / t_end) if (w and end_k is not None) else math.inf
    m["wall_h"] = w[0][0] if w else math.nan
    m["losses_in_row"], m["losses_where"] = bp.losses_in_row(upto)
    wins = sum(1 for st in upto if st["win"])
    m["win_rate"] = wins / max(1, len(upto))
    per_world = []
    for wi in range(len(idx.world_sizes)):
        plays = [st for st in upto if idx.world(st["s"]) == wi]
        per_world.append(sum(1 for st in plays if st["win"]) / len(plays) if plays else math.nan)
    m["win_rate_world"] = per_world

    # Factory and rank: the first progress line that shows the top level.
    m["forge_max_h"] = bp.first_time(progress, stages, "forge", len(content.forge["levels"]))
    m["rank_max_h"] = bp.first_time(progress, stages, "rank", len(content.ranks) - 1)

    # Raids, from their unlock until every floor is won or the campaign ends.
    unlock_level = int(content.bal["unlock"]["raid"])
    t_unlock = next((st["t"] for st in upto if st["level"] >= unlock_level), None)
    raid_wins = [r["t"] for r in run["raids"] if r["win"] and r["t"] <= t_end]
    floors = len(content.raid["floors"])
    m["raid_won"] = len(raid_wins)
    m["raid_fights"] = sum(1 for r in run["raids"] if r["t"] <= t_end)
    if t_unlock is None:
        m["raid_gap_share"] = math.inf
    else:
        stop = raid_wins[floors - 1] if len(raid_wins) >= floors else t_end
        m["raid_gap_share"] = bp.longest_gap(raid_wins, t_unlock, stop) / t_end
    m["raid_unlock_h"] = t_unlock

    # Promotions and quest claims. A quest of rank r is claimed once it is done and the rank reached.
    # The driver's rank and factory lines tell the stage after which each came; the progress lines
    # (every 25 stages) are only the fallback for a log without them, and can be hours late.
    rank_t = {0: 0.0}
    for r in range(1, len(content.ranks)):
        t = bp.rank_time(run["extras"], stages, r)
        if t is not None:
            rank_t[r] = t
    for p in progress:
        for r in range(1, p["rank"] + 1):
            if r not in rank_t:
                rank_t[r] = stages[p["stages"] - 1]["t"] if p["stages"] <= len(stages) else p["game_h"]
    promos = [rank_t[r] for r in sorted(rank_t) if r > 0 and rank_t[r] <= t_end]
    m["promotions"] = len(promos)
    last_promo = promos[-1] if len(promos) >= len(content.ranks) - 1 else t_end
    m["promo_gap_share"] = bp.longest_gap(promos, 0.0, last_promo) / t_end
    claims = []
    for r, rank in enumerate(content.ranks):
        if r not in rank_t:
            continue
        for q in rank["quests"]:
            done = None
            if q["t"] == "level":
                done = next((st["t"] for st in upto if st["level"] >= int(q["v"])), None)
            elif q["t"] == "stage":
                done = fw.get(idx.number(str(q["v"])))
            elif q["t"] == "forge":
                done = bp.factory_time(run["extras"], stages, int(q["v"]))
                if done is None:
                    done = bp.first_time(progress, stages, "forge", int(q["v"]))
            if done is not None and max(done, rank_t[r]) <= t_end:
                claims.append(max(done, rank_t[r]))
    m["quests"] = len(claims)
    m["quest_gap_share"] = bp.longest_gap(claims, 0.0, max(claims) if claims else t_end) / t_end

    # Curves for the charts.
    m["curve"] = {"t": [st["t"] for st in upto], "level": [st["level"] for st in upto],
                  "cp": [st["cp"] for st in upto]}
    best, bt, bs = -1, [0.0], [0]
    for st in upto:
        if st["win"] and st["s"] > best:
            best = st["s"]
            bt.append(st["t"])
            bs.append(best + 1)
    m["best_curve"] = (bt, bs)
    m["beat_h"] = [(fw[s] - fw.get(s - 1, 0.0)) if s in fw else math.nan for s in range(idx.count)]
    m["steps"] = {"t": [stages[p["stages"] - 1]["t"] if p["stages"] <= len(stages) else p["game_h"] for p in progress
                        if p["game_h"] <= t_end + 0.2],
                  "rank": [p["rank"] for p in progress if p["game_h"] <= t_end + 0.2],
                  "forge": [p["forge"] for p in progress if p["game_h"] <= t_end + 0.2]}
    return m


def best_at(run, hours):
    """Best stage number of a run up to a game time."""
    best = -1
    for st in run["stages"]:
        if st["t"] > hours:
            break
        if st["win"]:
            best = max(best, st["s"])
    return best


def best_curve(run, hours):
    best, bt, bs = -1, [0.0], [0]
    for st in run["stages"]:
        if st["t"] > hours:
            break
        if st["win"] and st["s"] > best:
            best = st["s"]
            bt.append(st["t"])
            bs.append(best + 1)
    bt.append(min(hours, run["stages"][-1]["t"]) if run["stages"] else 0.0)
    bs.append(best + 1)
    return bt, bs


# ----------------------------------------------------------------------------------------------
# Targets
# ----------------------------------------------------------------------------------------------

def target(name, values, bound, ok, worst_key, fmt="%.2f"):
    """A target row: per-seed figures, their median and worst, and pass when every seed passes."""
    finite = [v for v in values if v is not None]
    med = bp.median([v for v in finite if not (isinstance(v, float) and math.isnan(v))]) if finite else math.nan
    worst = worst_key(finite) if finite else math.nan
    passed = bool(finite) and len(finite) == len(values) and all(ok(v) for v in finite)
    def show(v):
        if v is None:
            return "n/a"
        if isinstance(v, float) and math.isinf(v):
            return "never"
        return fmt % v
    number = worst if isinstance(worst, (int, float)) and math.isfinite(worst) else None
    return {"name": name, "figure": number, "median": show(med), "worst": show(worst), "bound": bound,
            "pass": passed, "seeds": [show(v) for v in values]}


def within(center, tol):
    lo, hi = center * (1 - tol), center * (1 + tol)
    return (lambda v: lo <= v <= hi), "%g .. %g" % (lo, hi)


def far_from(center):
    return lambda vs: max(vs, key=lambda v: abs(v - center))


def median_target(name, values, bound, ok, fmt="%.2f"):
    """A target row judged on the median over the seeds (every seed must have a figure)."""
    row = target(name, values, bound, ok, max, fmt)
    finite = [v for v in values if v is not None and not (isinstance(v, float) and math.isnan(v))]
    med = bp.median(finite) if finite else math.nan
    row["pass"] = len(finite) == len(values) and bool(finite) and ok(med)
    row["figure"] = med if math.isfinite(med) else None
    return row


def build_targets(ms, content, nofac, nopass, people):
    idx = content.index
    rows = []
    rows.append(target("First fight won without gear (person-like player, Play before any forge)",
                       [1 if p["first_gearless_win"] else 0 for p in people], "1 on every seed",
                       lambda v: v == 1, min, "%d"))
    rows.append(median_target("Factory 3 (auto forge) reached, game hours: driver, median",
                              [m["auto_forge_h"] for m in ms], "<= 0.75", lambda v: v <= 0.75))
    rows.append(median_target("Factory 3 (auto forge) reached, game hours: person-like player, median",
                              [p["auto_forge_h"] for p in people], "<= 1.0", lambda v: v <= 1.0))
    for who, group in (("driver", ms), ("person-like player", people)):
        rows.append(target("Coins spent, share of earned (%s)" % who, [m["coins_spent_share"] for m in group],
                           ">= 0.5", lambda v: v >= 0.5, min, "%.3f"))
        rows.append(target("Gems spent, share of earned (%s)" % who, [m["gems_spent_share"] for m in group],
                           ">= 0.5", lambda v: v >= 0.5, min, "%.3f"))
    rows.append(target("Longest wall < 0.03 of the campaign (person-like player)",
                       [p["wall_share"] for p in people], "< 0.03", lambda v: v < 0.03, max, "%.3f"))
    rows.append(target("No cliff from world 1 to 2: hours per stage of world 2 over world 1 (driver)",
                       [m["w2_per_stage_over_w1"] for m in ms], "<= 6", lambda v: v <= 6.0, max, "%.2f"))
    ok, b = within(MEDIA_LEVEL, MEDIA_TOLERANCE)
    rows.append(target("5-8 snapshot: player level (media setup 62)",
                       [m["media"]["level"] if m["media"] else None for m in ms], b, ok, far_from(MEDIA_LEVEL), "%d"))
    ok_r, b = within(MEDIA_RANK, MEDIA_TOLERANCE)
    # Rank and factory come from the progress line nearest to that play (the page lists both neighbours).
    rows.append(target("5-8 snapshot: rank (media setup 9)",
                       [m["media"]["rank_near"] if m["media"] else None for m in ms],
                       b, ok_r, far_from(MEDIA_RANK), "%d"))
    ok_f, b = within(MEDIA_FORGE, MEDIA_TOLERANCE)
    rows.append(target("5-8 snapshot: factory level (media setup 10)",
                       [m["media"]["forge_near"] if m["media"] else None for m in ms],
                       b, ok_f, far_from(MEDIA_FORGE), "%d"))
    lo, hi = MEDIA_RARITY[0] - 0.5, MEDIA_RARITY[1] + 0.5
    rows.append(target("5-8 snapshot: equipped rarity read from power (media setup 5 and 6)",
                       [m["media"]["rarity"] if m["media"] else None for m in ms], "%g .. %g" % (lo, hi),
                       lambda v: lo <= v <= hi, far_from(5.5)))
    rows.append(target("World 1 cleared (game hours)", [m["world1_h"] for m in ms], "0.3 .. 1.5",
                       lambda v: 0.3 <= v <= 1.5, far_from(0.9)))
    rows.append(target("Whole campaign cleared (game hours)", [m["campaign_h"] for m in ms], "60 .. 200",
                       lambda v: 60 <= v <= 200, far_from(130), "%.1f"))
    rows.append(target("Longest wall < 0.03: time without a new best, share of the campaign (driver)",
                       [m["wall_share"] for m in ms], "< 0.03", lambda v: v < 0.03, max, "%.3f"))
    rows.append(target("Most losses of one stage in a row", [m["losses_in_row"] for m in ms], "<= 25",
                       lambda v: v <= 25, max, "%d"))
    rows.append(target("Stage win rate over the campaign", [m["win_rate"] for m in ms], "0.60 .. 0.85",
                       lambda v: 0.60 <= v <= 0.85, far_from(0.725), "%.3f"))
    floors = len(content.raid["floors"])
    rows.append(target("Raid floors won before the campaign ends", [m["raid_won"] for m in ms],
                       ">= %d of %d" % (math.ceil(0.75 * floors), floors), lambda v: v >= 0.75 * floors, min, "%d"))
    rows.append(target("Raids regular: longest time without a raid win once unlocked, share of the campaign",
                       [m["raid_gap_share"] for m in ms], "< 0.10", lambda v: v < 0.10, max, "%.3f"))
    rows.append(target("Factory at its last level, share of the campaign time",
                       [(m["forge_max_h"] / m["campaign_h"]) if m["forge_max_h"] is not None else math.inf for m in ms],
                       "< 1.0", lambda v: v < 1.0, max, "%.3f"))
    rows.append(target("Last rank reached, share of the campaign time",
                       [(m["rank_max_h"] / m["campaign_h"]) if m["rank_max_h"] is not None else math.inf for m in ms],
                       "< 1.0", lambda v: v < 1.0, max, "%.3f"))
    rows.append(target("Promotions steady: longest time between two, share of the campaign",
                       [m["promo_gap_share"] for m in ms], "< 0.15", lambda v: v < 0.15, max, "%.3f"))
    rows.append(target("Quests steady: longest time between two claims, share of the campaign",
                       [m["quest_gap_share"] for m in ms], "< 0.10", lambda v: v < 0.10, max, "%.3f"))
    # Gear matters: without factory upgrades the player stalls well before the end of world 3. Measured
    # as the best stage reached in the time the normal game of the same seed needs for the whole campaign.
    w3_end = idx.last_of_world(2)
    stall_limit = idx.first[2] + (idx.world_sizes[2] * 3) // 4 - 1     # before the last quarter of world 3
    rows.append(target("Gear matters: best stage without factory upgrades within the campaign time (stage number)",
                       [best_at(r, m["campaign_h"]) if m["finished"] else None for r, m in zip(nofac, ms)],
                       "<= %d (%s; world 3 ends at %s)" % (stall_limit, idx.label(stall_limit), idx.label(w3_end)),
                       lambda v: v <= stall_limit, max, "%d"))
    # Passive income is worth it: without it the campaign takes clearly longer.
    def slow(run, m):
        k = bp.campaign_end(run["stages"], idx)
        t = run["stages"][k]["t"] if k is not None else math.inf
        return t / m["campaign_h"] if m["finished"] else None
    rows.append(target("Passive income pays: campaign time without it, times the normal campaign time",
                       [slow(r, m) for r, m in zip(nopass, ms)], ">= 1.25", lambda v: v >= 1.25, min, "%.2f"))
    rows.append(target("Rebuilt game clock: worst difference to the progress lines after the correction (game hours)",
                       [m["clock_error_h"] for m in ms], "< 0.15", lambda v: v < 0.15, max, "%.3f"))
    return rows


# ----------------------------------------------------------------------------------------------
# Charts and page
# ----------------------------------------------------------------------------------------------

def charts(ms, nofac, content, out):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    idx = content.index
    files = []
    colors = plt.rcParams["axes.prop_cycle"].by_key()["color"]

    fig, ax = plt.subplots(figsize=(10, 5.5))
    for k, m in enumerate(ms):
        bt, bs = m["best_curve"]
        ax.step(bt, bs, where="post", color=colors[k % len(colors)], label="seed %d" % m["seed"])
    for k, (r, m) in enumerate(zip(nofac, ms)):
        if m["finished"]:
            bt, bs = best_curve(r, m["campaign_h"])
            ax.step(bt, bs, where="post", color=colors[k % len(colors)], ls="--", lw=0.9,
                    label="seed %d, factory never upgraded" % m["seed"] if k == 0 else None)
    for w in range(1, len(idx.world_sizes)):
        ax.axhline(idx.first[w], color="#bbb", lw=0.6)
    ax.set_xlabel("game hours")
    ax.set_ylabel("best stage (count of stages won)")
    ax.set_title("Best stage against game time")
    ax.grid(alpha=0.3)
    ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(os.path.join(out, "best_stage.png"), dpi=90)
    plt.close(fig)
    files.append(("best_stage.png", "Best stage against game hours per seed (dashed: the factory is never "
                  "upgraded; grey lines: world starts)"))

    fig, axs = plt.subplots(2, 2, figsize=(11, 7.5))
    for k, m in enumerate(ms):
        c = colors[k % len(colors)]
        axs[0][0].plot(m["curve"]["t"], m["curve"]["level"], color=c, lw=1, label="seed %d" % m["seed"])
        axs[0][1].step(m["steps"]["t"], m["steps"]["rank"], where="post", color=c, lw=1)
        axs[1][0].step(m["steps"]["t"], m["steps"]["forge"], where="post", color=c, lw=1)
        axs[1][1].plot(m["curve"]["t"], m["curve"]["cp"], color=c, lw=1)
    axs[0][0].set_title("player level")
    axs[0][1].set_title("rank")
    axs[1][0].set_title("factory level")
    axs[1][1].set_title("combat power")
    axs[1][1].set_yscale("log")
    for a in (axs[0][0], axs[0][1], axs[1][0], axs[1][1]):
        a.set_xlabel("game hours")
        a.grid(alpha=0.3)
    axs[0][0].legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(os.path.join(out, "growth.png"), dpi=90)
    plt.close(fig)
    files.append(("growth.png", "Level, rank, factory level and combat power against game hours"))

    fig, ax = plt.subplots(figsize=(9, 4.5))
    n = len(idx.world_sizes)
    width = 0.8 / max(1, len(ms))
    for k, m in enumerate(ms):
        ax.bar([w + 1 + (k - len(ms) / 2 + 0.5) * width for w in range(n)], m["win_rate_world"], width,
               color=colors[k % len(colors)], label="seed %d" % m["seed"])
    ax.axhspan(0.60, 0.85, color="#cfc", alpha=0.4, zorder=0)
    ax.set_xticks(range(1, n + 1))
    ax.set_xlabel("world")
    ax.set_ylabel("stage win rate")
    ax.set_ylim(0, 1)
    ax.set_title("Win rate per world (green band: the overall target)")
    ax.legend(fontsize=8, ncol=5)
    fig.tight_layout()
    fig.savefig(os.path.join(out, "win_rate.png"), dpi=90)
    plt.close(fig)
    files.append(("win_rate.png", "Stage win rate per world"))

    fig, ax = plt.subplots(figsize=(10, 4.5))
    for k, m in enumerate(ms):
        ax.plot(range(1, idx.count + 1), m["beat_h"], color=colors[k % len(colors)], lw=0.9, label="seed %d" % m["seed"])
    limit = 0.05 * bp.median([m["campaign_h"] for m in ms if m["finished"]] or [math.nan])
    ax.axhline(limit, color="red", lw=0.8, ls="--", label="5 % of the median campaign time")
    for w in range(1, len(idx.world_sizes)):
        ax.axvline(idx.first[w] + 0.5, color="#bbb", lw=0.6)
    ax.set_xlabel("stage (play order)")
    ax.set_ylabel("game hours since the previous new best")
    ax.set_title("Walls: time to beat each stage for the first time")
    ax.grid(alpha=0.3)
    ax.legend(fontsize=8, ncol=3)
    fig.tight_layout()
    fig.savefig(os.path.join(out, "walls.png"), dpi=90)
    plt.close(fig)
    files.append(("walls.png", "Walls: game time between new best stages (the longest ones are listed below)"))
    return files


def write_html(path, rows, ms, files, content, seconds):
    e = html.escape
    out = ["<!doctype html><html><head><meta charset='utf-8'><title>Zul Tanks balance report</title>",
           "<style>body{font-family:sans-serif;margin:24px;max-width:1200px}table{border-collapse:collapse;"
           "margin:12px 0}td,th{border:1px solid #ccc;padding:4px 8px;font-size:13px}.ok{background:#dfd}"
           ".bad{background:#fdd}img{max-width:100%;border:1px solid #ddd}</style></head><body>",
           "<h1>Zul Tanks balance report</h1>",
           "<p>%d seeds, fast headless autoplay (about %s real seconds per run), campaign of %d worlds and "
           "%d stages. Game time per stage is rebuilt from the usage events (whole seconds + 2.5 s per stage), then "
           "corrected by the progress lines' own game_h every game hour (largest correction %.2f h).</p>"
           % (len(ms), e(str(seconds)), len(content.index.world_sizes), content.index.count,
              max(m["correction_h"] for m in ms)),
           "<h2>Targets</h2><table><tr><th>target</th><th>median</th><th>worst</th><th>bound</th><th>pass</th>"
           "<th>per seed</th></tr>"]
    for r in rows:
        out.append("<tr class='%s'><td>%s</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td></tr>" % (
            "ok" if r["pass"] else "bad", e(r["name"]), e(r["median"]), e(r["worst"]), e(r["bound"]),
            "pass" if r["pass"] else "FAIL", e(", ".join(r["seeds"]))))
    out.append("</table>")
    for name, caption in files:
        out.append("<h3>%s</h3><img src='%s' alt='%s'>" % (e(caption), e(name), e(caption)))
    out.append("<h2>Longest walls per seed</h2><table><tr><th>seed</th><th>walls (game hours, stage beaten at the end)"
               "</th></tr>")
    for m in ms:
        out.append("<tr><td>%d</td><td>%s</td></tr>" % (m["seed"], e(", ".join("%.2f h before %s" % w for w in m["walls"]))))
    out.append("</table><h2>Runs</h2><table><tr><th>seed</th><th>plays to the end</th><th>campaign h</th>"
               "<th>5-8 snapshot</th><th>raid fights / won</th><th>promotions</th><th>quests claimed</th></tr>")
    for m in ms:
        md = m["media"]
        snap = ("level %d, rank %s, factory %s, rarity %.2f at %.1f h" % (
            md["level"], "/".join(map(str, md["rank"])), "/".join(map(str, md["forge"])), md["rarity"], md["t"])
            if md else "never reached")
        out.append("<tr><td>%d</td><td>%d</td><td>%.1f</td><td>%s</td><td>%d / %d</td><td>%d</td><td>%d</td></tr>" % (
            m["seed"], m["plays"], m["campaign_h"], e(snap), m["raid_fights"], m["raid_won"], m["promotions"],
            m["quests"]))
    out.append("</table></body></html>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "zultanks"))
    ap.add_argument("--res", default=ROOT, help="resource folder (holds data/ and lang/)")
    ap.add_argument("--seeds", type=int, default=5)
    ap.add_argument("--first-seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--seconds", type=float, default=3.0, help="real seconds per run (raised when too short)")
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "balance"))
    ap.add_argument("--no-charts", action="store_true")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    res = os.path.abspath(args.res)
    os.makedirs(args.out, exist_ok=True)
    content = Content(res)
    seeds = list(range(args.first_seed, args.first_seed + args.seeds))
    jobs = max(1, min(MAX_JOBS, args.jobs))

    tmp = tempfile.mkdtemp(prefix="zul_balance_")
    try:
        ress = {v: make_res(v, res, tmp) for v in VARIANTS}
        with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as pool:
            full = list(pool.map(play, [(binary, ress[v], v, s, args.seconds,
                                         os.path.join(tmp, "%s_%d" % (v, s)), res, None)
                                        for v in FULL_RUNS for s in seeds]))
            normal = [r for r in full if r["variant"] == "normal"]
            ms = [measure(r, content) for r in normal]
            people = [measure(r, content) for r in full if r["variant"] == "person"]
            # The variants are judged within each seed's campaign time (or the longest bound when unfinished).
            horizons = [m["campaign_h"] if m["finished"] else 200.0 for m in ms]
            others = list(pool.map(play, [(binary, ress[v], v, s, args.seconds, os.path.join(tmp, "%s_%d" % (v, s)),
                                           res, h * 2.0) for v in ("no_factory", "no_passive")
                                          for s, h in zip(seeds, horizons)]))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    nofac = [r for r in others if r["variant"] == "no_factory"]
    nopass = [r for r in others if r["variant"] == "no_passive"]
    rows = build_targets(ms, content, nofac, nopass, people)
    files = [] if args.no_charts else charts(ms, nofac, content, args.out)
    with open(os.path.join(args.out, "summary.json"), "w", encoding="utf-8") as f:
        # figure: the worst seed's value (null when it never happened); the texts keep median and seeds.
        json.dump([{"name": r["name"], "figure": r["figure"], "bound": r["bound"], "pass": r["pass"],
                    "worst": r["worst"], "median": r["median"], "seeds": r["seeds"]} for r in rows], f, indent=1)
    write_html(os.path.join(args.out, "report.html"), rows, ms, files, content, max(r["seconds"] for r in normal))
    with open(os.path.join(args.out, "models.json"), "w", encoding="utf-8") as f:
        json.dump({who: [{k: m[k] for k in ("seed", "campaign_h", "auto_forge_h", "wall_h", "wall_share", "walls",
                                            "economy", "coins_spent_share", "gems_spent_share", "days", "media",
                                            "world1_h", "win_rate", "first_gearless_win", "w2_per_stage_over_w1")}
                         for m in group] for who, group in (("driver", ms), ("person", people))},
                  f, indent=1, default=lambda v: None)
    for who, group in (("driver", ms), ("person", people)):
        def med(key):
            return bp.median([m[key] for m in group if m[key] is not None and math.isfinite(m[key])])
        print("%-7s campaign %.1f h, factory 3 at %.2f h, longest wall %.2f h (share %.3f), world 1 %.2f h, "
              "coins spent %.3f, gems spent %.3f, days %s" % (
                  who, med("campaign_h"), med("auto_forge_h"), med("wall_h"), med("wall_share"), med("world1_h"),
                  med("coins_spent_share"), med("gems_spent_share"),
                  bp.median([m["days"] for m in group if m["days"]]) if any(m["days"] for m in group) else "n/a"))
    width = max(len(r["name"]) for r in rows)
    for r in rows:
        print("%-4s %-*s median %-8s worst %-8s bound %s" % ("ok" if r["pass"] else "FAIL", width, r["name"],
                                                            r["median"], r["worst"], r["bound"]))
    print("wrote", os.path.join(args.out, "report.html"))
    failed = [r for r in rows if not r["pass"]]
    print("%d of %d targets pass" % (len(rows) - len(failed), len(rows)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
