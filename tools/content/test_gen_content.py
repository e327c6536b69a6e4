#!/usr/bin/env python3
"""Checks of the content generator's balance model (run by ctest as content_generator)."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_content as gen  # noqa: E402

PLAYER = (1000, 50, 10, 10)   # hp, atk, def, agl


def enemy(crit=0.0):
    subs = [0.0] * 12
    subs[gen.SUB_KEYS.index("crit")] = crit
    return [800, 40, 5, 5] + subs


def fight(crit_mult, player_crit=0.0, enemy_crit=0.0):
    saved = gen.BALANCE["crit_mult"]
    gen.BALANCE["crit_mult"] = crit_mult
    try:
        return gen.chance_fight(PLAYER[0], PLAYER, {"crit": player_crit}, [enemy(enemy_crit)], gen.ROUND_LIMIT)
    finally:
        gen.BALANCE["crit_mult"] = saved


class CritMultiplier(unittest.TestCase):
    def test_a_multiplier_of_one_makes_critical_chances_worthless(self):
        for side in ("player_crit", "enemy_crit"):
            with self.subTest(side=side):
                self.assertEqual(fight(1, **{side: 0.3}), fight(1))

    def test_a_higher_multiplier_helps_the_side_that_crits(self):
        # The player keeps more health the harder its own crits hit and the softer the enemy's do.
        self.assertLess(fight(2, player_crit=0.3)[1], fight(3, player_crit=0.3)[1])
        self.assertGreater(fight(2, enemy_crit=0.3)[1], fight(3, enemy_crit=0.3)[1])


DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")


def read_data(name):
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        return json.load(f)


class LeechOnTheShippedCampaign(unittest.TestCase):
    """The planned player of a stage wins it whatever share of its items carries leech: a few points of
    leech once healed all of a wave's damage, and a stage went from lost to won at full health with it."""

    def outcomes(self, label, leech_factors):
        worlds = read_data("campaign.json")["worlds"]
        rows = read_data("enemies.json")["campaign"]
        forge_levels = gen.build_forge_levels()
        w, k = (int(x) - 1 for x in label.split("-"))
        s = gen.stage_of_label(label)
        player = gen.stage_player(w, s, forge_levels)
        waves = [[rows[i] for i, count in wave["e"] for _ in range(count)] for wave in worlds[w]["stages"][k]]
        subs = gen.expected_subs(s, forge_levels)
        self.assertGreater(subs["leech"], 0.0)
        return [gen.stage_outcome(player, dict(subs, leech=subs["leech"] * f), waves) for f in leech_factors]

    def test_no_leech_and_three_times_the_usual_leech_keep_about_the_same_health(self):
        for label in ("5-20", "7-20", "9-20"):
            with self.subTest(stage=label):
                without, usual, rich = self.outcomes(label, (0.0, 1.0, 3.0))
                self.assertGreater(without, 0.0)            # won without any leech
                self.assertLess(abs(rich - without), 0.05)  # and not at full health with much of it
                self.assertLess(abs(usual - without), 0.05)


if __name__ == "__main__":
    unittest.main()
