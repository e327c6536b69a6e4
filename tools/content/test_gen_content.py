#!/usr/bin/env python3
"""Checks of the content generator's balance model (run by ctest as content_generator)."""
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


if __name__ == "__main__":
    unittest.main()
