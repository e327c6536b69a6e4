"""Reading one autoplay run: the driver's console lines and its usage-event log.

Turns the raw text into plain records with a game clock, so that report.py can measure the
campaign's pace against the balance targets. Only the Python standard library is used.

The game clock per stage is rebuilt from the "run" events: the driver advances its clock by each
stage's simulated seconds plus 2.0, and the event carries those seconds truncated to a whole number,
so every stage adds sec + 2.0 + 0.5 (the mean of the truncated fraction). The progress lines'
game_h figures serve as a check of that clock (see clock_error_h).
"""
import bisect
import json
import math
import re

STAGE_STEP_SEC = 2.0        # the driver's fixed pause between two stages
TRUNC_MEAN_SEC = 0.5        # mean of the fraction cut off by the event's whole seconds

PROGRESS_RE = re.compile(
    r"^  stage (\d+): at (\d+-\d+) best=(\d+-\d+) (WIN|LOSE|DRAW) lvl=(\d+) rank=(\d+) forge=(\d+) "
    r"cp=(\S+) bolts=(-?\d+) coins=(\S+) game_h=(-?[\d.]+) W/L/D=(\d+)/(\d+)/(\d+)\s*$")
RAID_RE = re.compile(r"^  raid floor (\d+) (WIN|LOSE) \(lvl (\d+) cp (\S+)\)\s*$")
SUMMARY_RE = re.compile(
    r"^AUTOTEST sim_sec=(\d+) stages=(\d+) won=(\d+) lost=(\d+) draw=(\d+) best=(\d+-\d+) level=(\d+) "
    r"rank=(\d+) forge_lv=(\d+) cp=(\S+) forged=(\d+) raids=(\d+)/(\d+) game_hours=(-?[\d.]+)\s*$")

FACTORY_RE = re.compile(r"^  factory level (\d+): stages=(\d+) game_h=(-?[\d.]+)\s*$")
RANK_RE = re.compile(r"^  rank (\d+): stages=(\d+) game_h=(-?[\d.]+)\s*$")
ECONOMY_RE = re.compile(
    r"^  economy: coins_earned=(-?\d+) coins_spent=(-?\d+) gems_earned=(-?\d+) gems_spent=(-?\d+) "
    r"game_h=(-?[\d.]+) days=(\d+)\s*$")

_UNITS = {"": 1.0, "K": 1e3, "M": 1e6, "B": 1e9, "T": 1e12}
_SHORT_RE = re.compile(r"^(-?)(\d+(?:\.\d+)?)([KMBT]?)$")


def parse_short(text):
    """A short number of the console lines (950, 12.3K, 4.56M, 7.8B, 3T) as a float; None if malformed."""
    m = _SHORT_RE.match(text.strip())
    if not m:
        return None
    value = float(m.group(2)) * _UNITS[m.group(3)]
    return -value if m.group(1) else value


def parse_progress(line):
    """One progress line as a dict, or None when the line is not one."""
    m = PROGRESS_RE.match(line)
    if not m:
        return None
    g = m.groups()
    return {"stages": int(g[0]), "at": g[1], "best": g[2], "result": g[3], "level": int(g[4]),
            "rank": int(g[5]), "forge": int(g[6]), "cp": parse_short(g[7]), "bolts": int(g[8]),
            "coins": parse_short(g[9]), "game_h": float(g[10]), "won": int(g[11]), "lost": int(g[12]),
            "draws": int(g[13])}


def parse_raid_line(line):
    m = RAID_RE.match(line)
    if not m:
        return None
    return {"floor": int(m.group(1)), "win": m.group(2) == "WIN", "level": int(m.group(3)),
            "cp": parse_short(m.group(4))}


def parse_summary(line):
    m = SUMMARY_RE.match(line)
    if not m:
        return None
    g = m.groups()
    return {"sim_sec": int(g[0]), "stages": int(g[1]), "won": int(g[2]), "lost": int(g[3]), "draws": int(g[4]),
            "best": g[5], "level": int(g[6]), "rank": int(g[7]), "forge": int(g[8]), "cp": parse_short(g[9]),
            "forged": int(g[10]), "raids_won": int(g[11]), "raids": int(g[12]), "game_h": float(g[13])}


def parse_console(lines):
    """(progress records, raid records, summary or None) of the driver's standard output."""
    progress, raids, summary = [], [], None
    for line in lines:
        p = parse_progress(line)
        if p is not None:
            progress.append(p)
            continue
        r = parse_raid_line(line)
        if r is not None:
            raids.append(r)
            continue
        s = parse_summary(line)
        if s is not None:
            summary = s
    return progress, raids, summary


def parse_extras(lines):
    """The driver's lines beside the progress, raid and summary lines: {"factory": [{"level",
    "stages", "game_h"}, ...] as the factory rose, "rank": [{"rank", "stages", "game_h"}, ...] as the
    player was promoted, "economy": the coins and gems earned and spent up to the campaign's first
    finish (None when it never finished)}."""
    factory, ranks, economy = [], [], None
    for line in lines:
        m = FACTORY_RE.match(line)
        if m:
            factory.append({"level": int(m.group(1)), "stages": int(m.group(2)), "game_h": float(m.group(3))})
            continue
        m = RANK_RE.match(line)
        if m:
            ranks.append({"rank": int(m.group(1)), "stages": int(m.group(2)), "game_h": float(m.group(3))})
            continue
        m = ECONOMY_RE.match(line)
        if m and economy is None:
            g = m.groups()
            economy = {"coins_earned": int(g[0]), "coins_spent": int(g[1]), "gems_earned": int(g[2]),
                       "gems_spent": int(g[3]), "game_h": float(g[4]), "days": int(g[5])}
    return {"factory": factory, "rank": ranks, "economy": economy}


def factory_time(extras, stages, level):
    """Game time at which the factory first stood at a level (rebuilt clock of the play after
    which the driver saw it), or None."""
    return _first_line_time(extras["factory"], "level", level, stages)


def rank_time(extras, stages, rank):
    """Game time at which the player first held a rank (rebuilt clock of the play after which the
    driver saw it), or None."""
    return _first_line_time(extras.get("rank", []), "rank", rank, stages)


def _first_line_time(entries, key, value, stages):
    for f in entries:
        if f[key] >= value:
            i = f["stages"]
            return stages[i - 1]["t"] if 1 <= i <= len(stages) else f["game_h"]
    return None


class StageIndex:
    """Stage labels <-> stage numbers for a campaign of the given world sizes."""

    def __init__(self, world_sizes):
        self.world_sizes = list(world_sizes)
        self.count = sum(self.world_sizes)
        self.first = []          # stage number of each world's first stage
        acc = 0
        for n in self.world_sizes:
            self.first.append(acc)
            acc += n

    def number(self, label):
        """Stage number of a label "W-S"; None when the label names no stage."""
        parts = label.split("-")
        if len(parts) != 2 or not parts[0].isdigit() or not parts[1].isdigit():
            return None
        w, s = int(parts[0]) - 1, int(parts[1]) - 1
        if w < 0 or w >= len(self.world_sizes) or s < 0 or s >= self.world_sizes[w]:
            return None
        return self.first[w] + s

    def label(self, number):
        number = max(0, min(self.count - 1, number))
        w = self.world(number)
        return "%d-%d" % (w + 1, number - self.first[w] + 1)

    def world(self, number):
        number = max(0, min(self.count - 1, number))
        for w in range(len(self.world_sizes) - 1, -1, -1):
            if number >= self.first[w]:
                return w
        return 0

    def last_of_world(self, w):
        return self.first[w] + self.world_sizes[w] - 1


def read_events(lines, index, stop_after_h=None, stop_on_win_of=None):
    """Stage and raid records with the game clock (hours) from the event log's JSON lines.

    Stage records: {"i": plays so far, "label", "s": stage number, "win", "t": hours after the stage,
    "level", "cp", "rounds", "sec"}. Raid records: {"floor", "win", "t", "level", "cp"}.
    Lines that are not "run" events, or do not parse, are skipped. With stop_after_h the reading
    stops at the first stage that ends beyond that game time; with stop_on_win_of at the first win of
    that stage number."""
    stages, raids = [], []
    clock = 0.0
    for line in lines:
        line = line.strip()
        if not line:
            continue
        try:
            ev = json.loads(line)
        except ValueError:
            continue
        if not isinstance(ev, dict) or ev.get("ev") != "run":
            continue
        if "raid" in ev:
            raids.append({"floor": int(ev["raid"]), "win": bool(ev.get("win")), "t": clock / 3600.0,
                          "level": int(ev.get("level", 0)), "cp": int(ev.get("cp", 0))})
            continue
        label = str(ev.get("stage", ""))
        s = index.number(label)
        if s is None:
            continue
        clock += float(ev.get("sec", 0)) + STAGE_STEP_SEC + TRUNC_MEAN_SEC
        stages.append({"i": len(stages) + 1, "label": label, "s": s, "win": bool(ev.get("win")),
                       "t": clock / 3600.0, "level": int(ev.get("level", 0)), "cp": int(ev.get("cp", 0)),
                       "rounds": int(ev.get("rounds", 0)), "sec": float(ev.get("sec", 0))})
        if stop_after_h is not None and clock / 3600.0 > stop_after_h:
            break
        if stop_on_win_of is not None and s == stop_on_win_of and stages[-1]["win"]:
            break
    return stages, raids


def anchor_clock(stages, raids, progress, spacing_h=1.0, window_h=0.75):
    """Corrects the rebuilt clock with the progress lines' game_h in place, and returns the largest
    correction (hours). Each progress line after play i tells the driver's own clock to a tenth of
    an hour; the mean offset of the lines within window_h of an anchor, at anchors spacing_h apart,
    is interpolated linearly over the plays in between (and held beyond the last anchor), so the
    slow drift of the half-second guess goes and the one-decimal rounding averages out."""
    pts = [(stages[p["stages"] - 1]["t"], p["game_h"] - stages[p["stages"] - 1]["t"])
           for p in progress if 1 <= p["stages"] <= len(stages)]
    if not pts:
        return 0.0
    anchors = [(0.0, 0.0)]
    t = spacing_h
    last = pts[-1][0]
    while t <= last:
        near = [off for at, off in pts if abs(at - t) <= window_h]
        if near:
            anchors.append((t, sum(near) / len(near)))
        t += spacing_h

    def offset(at):
        for (t0, o0), (t1, o1) in zip(anchors, anchors[1:]):
            if at <= t1:
                return o0 + (o1 - o0) * (at - t0) / max(1e-9, t1 - t0)
        return anchors[-1][1]

    # Raids sit between plays: move each with the play before it.
    shifts = [offset(st["t"]) for st in stages]
    times = [st["t"] for st in stages]          # the raw clock only grows
    for r in raids:
        k = bisect.bisect_right(times, r["t"]) - 1
        r["t"] += shifts[k] if k >= 0 else 0.0
    for st, sh in zip(stages, shifts):
        st["t"] += sh
    return max(abs(o) for _, o in anchors)


def clock_error_h(stages, progress):
    """Largest difference (hours) between the rebuilt clock and the progress lines' game_h,
    beyond the 0.05 h that their one decimal can hide. 0 when nothing can be compared."""
    worst = 0.0
    for p in progress:
        i = p["stages"]
        if 1 <= i <= len(stages):
            worst = max(worst, abs(stages[i - 1]["t"] - p["game_h"]) - 0.05)
    return max(0.0, worst)


def campaign_end(stages, index):
    """Position (into stages) of the first win of the last stage, or None."""
    last = index.count - 1
    for k, st in enumerate(stages):
        if st["win"] and st["s"] == last:
            return k
    return None


def first_wins(stages):
    """Map stage number -> game time of its first win."""
    out = {}
    for st in stages:
        if st["win"] and st["s"] not in out:
            out[st["s"]] = st["t"]
    return out


def walls(stages, end_k=None):
    """Stretches of game time without a new best stage, as (hours, stage label beaten at its end),
    longest first, up to the campaign's end (position end_k, included)."""
    upto = stages if end_k is None else stages[:end_k + 1]
    out = []
    best = -1
    since = 0.0
    for st in upto:
        if st["win"] and st["s"] > best:
            out.append((st["t"] - since, st["label"]))
            best = st["s"]
            since = st["t"]
    out.sort(key=lambda x: -x[0])
    return out


def losses_in_row(stages, end_k=None):
    """(most losses of one stage without a win of that stage between them, its label)."""
    upto = stages if end_k is None else stages[:end_k + 1]
    run = {}
    worst, where = 0, ""
    for st in upto:
        if st["win"]:
            run[st["s"]] = 0
        else:
            run[st["s"]] = run.get(st["s"], 0) + 1
            if run[st["s"]] > worst:
                worst, where = run[st["s"]], st["label"]
    return worst, where


def state_at(progress, i):
    """The progress records just before and just after play number i (either may be None)."""
    before, after = None, None
    for p in progress:
        if p["stages"] <= i:
            before = p
        elif after is None:
            after = p
    return before, after


def first_time(progress, stages, key, value):
    """Game time of the first progress line whose field key reaches value, or None."""
    for p in progress:
        if p[key] >= value:
            i = p["stages"]
            if 1 <= i <= len(stages):
                return stages[i - 1]["t"]
            return p["game_h"]
    return None


def longest_gap(times, start, end):
    """Longest stretch between consecutive times within [start, end] (the two ends included)."""
    pts = sorted([start] + [t for t in times if start <= t <= end] + [end])
    return max((b - a for a, b in zip(pts, pts[1:])), default=0.0)


def median(values):
    v = sorted(values)
    if not v:
        return math.nan
    n = len(v)
    return v[n // 2] if n % 2 else 0.5 * (v[n // 2 - 1] + v[n // 2])
