"""Unit tests of the balance report's parsing: python3 tools/balance/test_balance_parse.py"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import balance_parse as bp  # noqa: E402

PROGRESS = ("  stage 25: at 3-1 best=2-14 WIN lvl=24 rank=3 forge=6 cp=2.91K bolts=0 coins=3.65K game_h=0.2 "
            "W/L/D=25/0/0")
SUMMARY = ("AUTOTEST sim_sec=20 stages=849738 won=848320 lost=1308 draw=110 best=10-20 level=120 rank=13 "
           "forge_lv=18 cp=1.74M forged=261828 raids=40/40 game_hours=5510.3")


def ev(stage, win, sec, level=1, cp=100):
    return '{"ev":"run","t":1.0,"stage":"%s","win":%s,"rounds":3,"sec":%d,"level":%d,"cp":%d}' % (
        stage, "true" if win else "false", sec, level, cp)


class ShortNumbers(unittest.TestCase):
    def test_table(self):
        for text, value in [("950", 950), ("0", 0), ("12.3K", 12300), ("4.56M", 4.56e6), ("7.8B", 7.8e9),
                            ("3T", 3e12), ("-1.5K", -1500)]:
            self.assertAlmostEqual(bp.parse_short(text), value, msg=text)

    def test_malformed(self):
        for text in ["", "K", "1.2X", "abc", "1,2K"]:
            self.assertIsNone(bp.parse_short(text), text)


class ExtraLines(unittest.TestCase):
    def test_factory_and_economy_lines(self):
        lines = ["  factory level 2: stages=3 game_h=0.012", PROGRESS, "  factory level 3: stages=40 game_h=0.331",
                 "  economy: coins_earned=4930000 coins_spent=3920000 gems_earned=5835 gems_spent=5100 "
                 "game_h=110.2 days=23",
                 "  economy: coins_earned=1 coins_spent=1 gems_earned=1 gems_spent=1 game_h=1.0 days=1",
                 "  factory level x: stages=1 game_h=0.1"]
        ex = bp.parse_extras(lines)
        self.assertEqual([f["level"] for f in ex["factory"]], [2, 3])
        self.assertAlmostEqual(ex["factory"][1]["game_h"], 0.331)
        # The first economy line (the campaign's first finish) counts.
        self.assertEqual(ex["economy"]["coins_spent"], 3920000)
        self.assertEqual(ex["economy"]["days"], 23)
        self.assertIsNone(bp.parse_extras([PROGRESS])["economy"])

    def test_factory_time_uses_the_rebuilt_clock_of_that_play(self):
        ex = bp.parse_extras(["  factory level 3: stages=2 game_h=0.5"])
        stages = [{"t": 0.1}, {"t": 0.45}, {"t": 0.9}]
        self.assertAlmostEqual(bp.factory_time(ex, stages, 3), 0.45)
        self.assertAlmostEqual(bp.factory_time(ex, stages, 2), 0.45)
        self.assertIsNone(bp.factory_time(ex, stages, 4))

    def test_rank_lines_time_each_promotion_from_its_own_play(self):
        # A promotion after play 2, and one after play 3 that skipped a rank (two at once).
        ex = bp.parse_extras(["  rank 1: stages=2 game_h=0.5", PROGRESS, "  rank 3: stages=3 game_h=0.9",
                              "  rank x: stages=1 game_h=0.1"])
        self.assertEqual([r["rank"] for r in ex["rank"]], [1, 3])
        stages = [{"t": 0.1}, {"t": 0.45}, {"t": 0.9}]
        self.assertAlmostEqual(bp.rank_time(ex, stages, 1), 0.45)
        self.assertAlmostEqual(bp.rank_time(ex, stages, 2), 0.9)
        self.assertAlmostEqual(bp.rank_time(ex, stages, 3), 0.9)
        self.assertIsNone(bp.rank_time(ex, stages, 4))
        # A log from before the rank lines has none: the report falls back on the progress lines.
        self.assertIsNone(bp.rank_time({"factory": []}, stages, 1))


class ConsoleLines(unittest.TestCase):
    def test_progress_line(self):
        p = bp.parse_progress(PROGRESS)
        self.assertEqual((p["stages"], p["at"], p["best"], p["result"]), (25, "3-1", "2-14", "WIN"))
        self.assertEqual((p["level"], p["rank"], p["forge"], p["bolts"]), (24, 3, 6, 0))
        self.assertAlmostEqual(p["cp"], 2910)
        self.assertAlmostEqual(p["game_h"], 0.2)
        self.assertEqual((p["won"], p["lost"], p["draws"]), (25, 0, 0))

    def test_mixed_output(self):
        lines = [PROGRESS, "  raid floor 4 LOSE (lvl 35 cp 7.65K)", "some other text", SUMMARY]
        progress, raids, summary = bp.parse_console(lines)
        self.assertEqual(len(progress), 1)
        self.assertEqual(raids, [{"floor": 4, "win": False, "level": 35, "cp": 7650.0}])
        self.assertEqual((summary["stages"], summary["best"], summary["raids_won"], summary["raids"]),
                         (849738, "10-20", 40, 40))
        self.assertAlmostEqual(summary["game_h"], 5510.3)

    def test_lines_that_are_not_progress(self):
        self.assertIsNone(bp.parse_progress(PROGRESS.replace("WIN", "WON")))
        self.assertIsNone(bp.parse_progress(PROGRESS.replace("lvl=24", "lvl=")))


class Timeline(unittest.TestCase):
    def setUp(self):
        self.index = bp.StageIndex([3, 2])   # labels 1-1 1-2 1-3 2-1 2-2

    def test_labels(self):
        self.assertEqual([self.index.number(x) for x in ["1-1", "1-3", "2-1", "2-2", "2-3", "0-1", "x"]],
                         [0, 2, 3, 4, None, None, None])
        self.assertEqual(self.index.label(3), "2-1")
        self.assertEqual(self.index.last_of_world(0), 2)

    def test_clock_walls_and_losses(self):
        lines = [ev("1-1", True, 10), ev("1-2", True, 10), ev("1-3", False, 8),
                 '{"ev":"run","t":1.0,"raid":1,"win":true,"rounds":4,"level":3,"cp":9}',
                 ev("1-2", True, 10), ev("1-3", False, 8), ev("1-2", True, 10), ev("1-3", True, 20),
                 "not json", '{"ev":"other"}', ev("2-1", True, 30), ev("2-2", True, 30), ev("2-2", True, 30)]
        stages, raids = bp.read_events(lines, self.index)
        self.assertEqual(len(stages), 10)
        # Every stage adds its whole seconds plus the 2 s pause plus the 0.5 s mean of the cut fraction.
        self.assertAlmostEqual(stages[0]["t"] * 3600, 12.5)
        self.assertAlmostEqual(stages[2]["t"] * 3600, 12.5 + 12.5 + 10.5)
        self.assertEqual(len(raids), 1)
        self.assertAlmostEqual(raids[0]["t"], stages[2]["t"])
        end = bp.campaign_end(stages, self.index)
        self.assertEqual(end, 8)
        self.assertEqual(bp.losses_in_row(stages, end), (2, "1-3"))
        w = bp.walls(stages, end)
        self.assertEqual(w[0][1], "1-3")        # the two losses made 1-3 the longest wait
        self.assertAlmostEqual(w[0][0] * 3600, 10.5 + 12.5 + 10.5 + 12.5 + 22.5)
        self.assertEqual(len(w), 5)             # one new best per stage

    def test_stop_on_campaign_win(self):
        lines = [ev("1-1", True, 1), ev("1-2", True, 1), ev("1-3", True, 1), ev("2-1", True, 1),
                 ev("2-2", True, 1), ev("2-2", True, 1)]
        stages, _ = bp.read_events(lines, self.index, stop_on_win_of=4)
        self.assertEqual(len(stages), 5)

    def test_losses_reset_by_a_win_of_that_stage_only(self):
        lines = [ev("1-1", True, 1), ev("1-2", False, 1), ev("1-1", True, 1), ev("1-2", False, 1),
                 ev("1-1", True, 1), ev("1-2", True, 1), ev("1-3", False, 1), ev("1-2", True, 1),
                 ev("1-3", False, 1)]
        stages, _ = bp.read_events(lines, self.index)
        self.assertEqual(bp.losses_in_row(stages), (2, "1-2"))

    def test_anchor_clock_follows_the_progress_lines(self):
        # Ten plays of 100.5 s by the events; the driver's own clock says 0.5 h after the tenth.
        lines = [ev("1-1", True, 98) for _ in range(10)]
        stages, raids = bp.read_events(lines, self.index)
        raids.append({"floor": 1, "win": True, "t": stages[4]["t"], "level": 1, "cp": 1})
        self.assertAlmostEqual(stages[-1]["t"], 1005 / 3600.0)
        progress = [bp.parse_progress(PROGRESS.replace("stage 25", "stage 10").replace("game_h=0.2", "game_h=0.5"))]
        shift = bp.anchor_clock(stages, raids, progress, spacing_h=0.25, window_h=0.1)
        self.assertGreater(shift, 0.1)
        self.assertAlmostEqual(stages[-1]["t"], 0.5, places=2)
        self.assertEqual(bp.clock_error_h(stages, progress), 0.0)
        # Still growing play by play, and the raid moved with the play before it.
        self.assertTrue(all(a["t"] < b["t"] for a, b in zip(stages, stages[1:])))
        self.assertAlmostEqual(raids[0]["t"], stages[4]["t"])

    def test_state_at_and_gaps(self):
        progress = [bp.parse_progress(PROGRESS.replace("stage 25", "stage %d" % n)) for n in (1, 25, 50)]
        before, after = bp.state_at(progress, 30)
        self.assertEqual((before["stages"], after["stages"]), (25, 50))
        self.assertEqual(bp.state_at(progress, 60), (progress[2], None))
        self.assertAlmostEqual(bp.longest_gap([2.0, 3.0], 0.0, 10.0), 7.0)
        self.assertAlmostEqual(bp.longest_gap([], 1.0, 4.0), 3.0)


if __name__ == "__main__":
    unittest.main()
