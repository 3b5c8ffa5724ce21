"""Checks of the campaign tools' own rules: what the shop's cells see, the curve properties the tuner
aims at, the PNG the report draws. Run by ctest (python3 -m unittest)."""
import math
import os
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import balance_report  # noqa: E402
import make_campaign  # noqa: E402
from curve_plot import LineChart  # noqa: E402


class ShopViewTest(unittest.TestCase):
    def setUp(self):
        # Cells 1.5 apart, two tier-1 ranges, enemies at 1.5 per second.
        self.view = make_campaign.ShopView([1.5, 3.0], 1.5, {"basic": 1.5})

    def test_shop_order_is_nearest_the_enemy_base_with_ties_in_board_order(self):
        road = [(2, y) for y in range(10)]
        order = self.view.shop_order(road, (2, -1), 6, 10, 5)
        # (1, 0) and (3, 0) are 2 apart squared; then (0, 0), (1, 1), (3, 1), (4, 0) at 5: board order
        # is column by column.
        self.assertEqual(order, [(1, 0), (3, 0), (0, 0), (1, 1), (3, 1)])

    def test_seconds_are_the_walk_within_range_over_the_speed(self):
        road = [(2, y) for y in range(10)]
        seen = self.view.seconds(road, (2, -1), (2, 10), 6, 10, "basic", 3)
        # Cell (1, 0) is 1.5 from the straight walk: range 1.5 touches it (0 s); range 3.0 sees the walk
        # from its start at the enemy base (1.5 before the cell) to sqrt(3^2 - 1.5^2) past it.
        seen_by_long = 1.5 + math.sqrt(9 - 2.25)
        self.assertAlmostEqual(seen[0][0], (0 + seen_by_long / 1.5) / 2, places=6)
        self.assertEqual(seen[0][1], 0.0)
        # Cell (0, 0) is 3.0 from the walk: no range sees it.
        self.assertEqual(seen[2], (0.0, 0.0))

    def test_the_rule_names_a_blind_first_cell_and_a_low_mean(self):
        rule = {"first_cells": 3, "min_first_seconds": 1.0, "min_mean_seconds": 3.0}
        problems = make_campaign.shop_view_problems([(2.0, 0.5), (4.0, 3.0), (4.0, 3.0), (1.0, 0.0),
                                                     (1.0, 0.0)], rule)
        self.assertEqual(len(problems), 2, problems)
        self.assertIn("shop cell 1 sees 0.50 s", problems[0])
        self.assertIn("2.40 s each on average", problems[1])


class VarietyTest(unittest.TestCase):
    def test_a_road_mirrored_or_turned_is_the_same_road(self):
        road = [(2, y) for y in range(4)] + [(3, 3), (4, 3)] + [(4, y) for y in range(4, 10)]
        cases = [
            ([(5 - x, y) for x, y in road], "mirrored left to right"),
            ([(x, 9 - y) for x, y in road], "mirrored top to bottom"),
            ([(5 - x, 9 - y) for x, y in road], "turned half round"),
        ]
        for other, how in cases:
            self.assertEqual(make_campaign.shared_road(road, other, 6, 10), (1.0, how))
        # On a square board a quarter turn counts too.
        square = [(0, y) for y in range(4)]
        self.assertEqual(make_campaign.shared_road(square, [(y, 3 - 0) for y in range(4)], 4, 4)[0], 1.0)

    def test_the_share_counts_both_roads_cells(self):
        a = [(0, y) for y in range(10)]
        b = [(0, y) for y in range(5)] + [(1, 4), (2, 4), (2, 5), (2, 6), (2, 7)]
        # 5 cells on both of 10 + 10: a half.
        share, _ = make_campaign.shared_road(a, b, 6, 10)
        self.assertAlmostEqual(share, 0.5)
        problems = make_campaign.road_variety_problems([(2, a), (3, b), (4, a)], 6, 10, 0.6)
        self.assertEqual(problems, ["level 4: its road shares 100% of its cells with level 2's (as it is); "
                                    "at most 60% wanted"])

    def level(self, number, waves):
        return {"Number": number, "RoadGame": [], "Waves": [
            {"WaveParts": [{"UnitTemplate": {"template": "enemies/" + k}, "UnitCount": c} for k, c in w]}
            for w in waves]}

    def test_blocks_need_their_own_mix_and_the_last_wave_is_the_hardest(self):
        hp = {"basic": 10, "fast": 5, "boss": 100}
        same = [self.level(n, [[("basic", 3)], [("basic", 4), ("fast", 1)]]) for n in range(1, 5)]
        problems = make_campaign.mix_variety_problems(same, hp, 2, 0.2)
        self.assertEqual(problems, ["levels 3-4: their enemy mix differs from levels 1-2's by 0% of the "
                                    "enemies; 20% or more wanted"])
        other = same[:2] + [self.level(n, [[("fast", 6)], [("fast", 8)]]) for n in (3, 4)]
        self.assertEqual(make_campaign.mix_variety_problems(other, hp, 2, 0.2), [])
        knobs = {"grid": {"x": 6, "y": 10}, "roads": {"max_shared": 0.6},
                 "variety": {"block": 2, "min_mix_difference": 0.2, "min_boss_kinds": 1},
                 "bosses": {"kind": "boss"}}
        easy_end = other[:3] + [self.level(4, [[("fast", 6), ("boss", 1)], [("fast", 8)]])]
        problems = make_campaign.campaign_problems(easy_end, knobs, hp)
        self.assertEqual(problems, ["level 4: its last wave (40 hp) is not its hardest (wave 1: 130 hp)"])
        knobs["variety"]["min_boss_kinds"] = 2
        self.assertIn("bosses: 1 boss kind(s) spawn in the campaign; 2 or more wanted",
                      make_campaign.campaign_problems(easy_end, knobs, hp))


class ChoiceTest(unittest.TestCase):
    def runs(self, **totals):
        """Two seeds winning the first `total` levels each."""
        return {label: {s: lines([True] * n + [False] * (30 - n)) for s in (1, 2)} for label, n in totals.items()}

    def test_choices_that_hold_and_each_that_does_not(self):
        even = dict(naive=20, **{f"only {t}": 18 for t in balance_report.TYPES},
                    **{f"without {t}": 20 for t in balance_report.TYPES},
                    **{f"{s}+{u}": 20 for s in ("buyer", "naive", "casual", "good") for u in balance_report.UPGRADES})
        even["good+none"] = 25
        even["buyer with good's upgrades"] = 15
        self.assertEqual(balance_report.choice_problems(self.runs(**even)), [])
        cases = [
            ({"only blue": 10}, "naive wins 10.0 with only blue in the shop and 18.0 with only dark"),
            ({"without green": 22}, "a shop without green lets naive win 22.0, more than 5 % above"),
            ({"good+income": 24}, "good buying only income wins 24.0, only damage 20.0"),
            ({"good+none": 23}, "good without upgrades wins 23.0"),
            ({"buyer with good's upgrades": 16}, "buyer with the upgrades good ends with wins 16.0"),
        ]
        for change, expected in cases:
            problems = balance_report.choice_problems(self.runs(**dict(even, **change)))
            self.assertTrue(any(expected in p for p in problems), (expected, problems))

    def test_poison_short_of_its_share_is_named_and_levels_without_poison_do_not_count(self):
        def poisoned(*counts):
            # One level per (nominal ticks, ticks that hit); a None is a level that poisoned nothing.
            return [dict(level=n + 1, won=True, health=5, **({} if c is None else
                         {"poison": {"poisonings": 1, "nominal_ticks": c[0], "ticks": c[1]}}))
                    for n, c in enumerate(counts)]
        runs = {"naive": {1: poisoned((10, 7), None), 2: poisoned((10, 5))},  # 12 of 20: exactly 60 %
                "good": {1: poisoned(None, None)},
                "only green": {1: poisoned((30, 10), (10, 10))}}  # 20 of 40
        self.assertEqual(balance_report.poison_share(runs["naive"]), 0.6)
        self.assertIsNone(balance_report.poison_share(runs["good"]))
        self.assertEqual(balance_report.choice_problems(runs),
                         ["poison: only green delivers 50% of the poison's nominal ticks (60% or more wanted)"])


def lines(wins, health=5):
    return [{"level": n + 1, "won": w, "health": health if w else 0} for n, w in enumerate(wins)]


SEEDS = range(10)


def curve(rate, health=lambda n: 5):
    """{seed: lines} of ten seeds, seed k winning level n when k < rate(n) * 10."""
    return {k: [{"level": n, "won": k < round(10 * max(0.0, min(1.0, rate(n)))), "health": health(n)}
                for n in range(1, 31)] for k in SEEDS}


class CurveTest(unittest.TestCase):
    def campaign(self, **override):
        runs = {
            "idle": curve(lambda n: 0.0),
            "buyer": curve(lambda n: 1.0 if n <= 3 else 1.0 - 0.1 * (n - 3)),
            "naive": curve(lambda n: 1.0 - 0.035 * (n - 1)),
            "casual": curve(lambda n: 1.0 if n <= 10 else 1.0 - 0.05 * (n - 10)),
            # Every level won; a heart lost on every other one.
            "good": curve(lambda n: 1.0, health=lambda n: 5 if n % 2 else 4),
        }
        runs.update(override)
        return runs

    def test_a_falling_curve_holds(self):
        self.assertEqual(balance_report.curve_problems(self.campaign()), [])

    def test_each_broken_property_is_named_with_its_level(self):
        cases = [
            ({"idle": {1: lines([True, True] + [False] * 28)}}, "idle: wins level(s) [2] on seed 1"),
            ({"buyer": curve(lambda n: 1.0 - 0.3 * (n - 1))}, "buyer early: wins 2.20"),
            ({"buyer": curve(lambda n: 1.0 if n <= 10 else 1.0 - 0.05 * (n - 10))}, "buyer late: wins 34% of levels 16-30"),
            ({"naive": curve(lambda n: 1.0 - 0.02 * (n - 1))}, "naive late: wins"),
            ({"casual": curve(lambda n: 1.0 if n <= 20 else 1.0 - 0.05 * (n - 20))}, "casual total: wins 91% of the campaign"),
            ({"casual": curve(lambda n: 1.0 - 0.06 * (n - 1))}, "casual total: wins"),
            ({"good": curve(lambda n: 0.0 if n == 30 else 1.0, health=lambda n: 4)}, "cliff: good wins level 30"),
            ({"good": curve(lambda n: 0.7 if n > 20 else 1.0, health=lambda n: 4)}, "good total: wins 27.0 of 30"),
            ({"good": curve(lambda n: 1.0)}, "good hearts: loses hearts on 0%"),
            # A free level: 13 won far more often than 12.
            ({"naive": curve(lambda n: 0.2 if n == 12 else 1.0 - 0.035 * (n - 1))},
             "free level: naive wins level 13 60%, more than 20% above level 12 (20%)"),
            ({"naive": curve(lambda n: 0.1 if n == 12 else 1.0 - 0.035 * (n - 1))},
             "cliff: naive wins level 12 10%, more than 35% below level 11 (60%)"),
            ({"naive": curve(lambda n: 0.2 if n < 21 else 0.3)}, "falling: naive wins the first 9 levels"),
        ]
        for override, expected in cases:
            problems = balance_report.curve_problems(self.campaign(**override))
            self.assertTrue(any(expected in p for p in problems), (expected, problems))

    def test_a_campaign_stopped_part_way_checks_only_level_by_level(self):
        short = {s: {seed: ls[:8] for seed, ls in r.items()} for s, r in self.campaign().items()}
        self.assertEqual(balance_report.curve_problems(short, complete=False), [])
        self.assertTrue(balance_report.curve_problems(short, complete=True))


class SpeedTest(unittest.TestCase):
    def test_a_level_ended_otherwise_at_2x_is_named(self):
        normal = {"good": {3: lines([True, True, False])}}
        same = {"good*2": {3: lines([True, True, False])}}
        self.assertEqual(balance_report.speed_problems(normal, same), [])
        hurt = {"good*2": {3: lines([True, True, False], health=5)[:1] + lines([False, True, False])[1:]}}
        hurt["good*2"][3][1]["health"] = 4
        self.assertEqual(balance_report.speed_problems(normal, hurt),
                         ["speed: good at 2x ends level(s) [2] otherwise than at 1x on seed 3"])


class PlotTest(unittest.TestCase):
    def test_the_chart_is_a_png_of_the_asked_size(self):
        chart = LineChart(320, 200, (1, 30), (0, 100))
        chart.series("good", [(1, 100), (30, 100)], (50, 90, 200))
        chart.series("naive", [(1, 100), (15, 40), (30, 0)], (200, 60, 60))
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "curve.png")
            chart.write(path, "won", "level", "won %", [1, 10, 20, 30], [0, 50, 100])
            with open(path, "rb") as f:
                data = f.read()
        self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
        width, height = struct.unpack(">II", data[16:24])
        self.assertEqual((width, height), (320, 200))
        # The image data inflates to one filter byte and 3 bytes per pixel per row.
        start = data.index(b"IDAT") + 4
        length = struct.unpack(">I", data[start - 8:start - 4])[0]
        raw = zlib.decompress(data[start:start + length])
        self.assertEqual(len(raw), height * (1 + 3 * width))


if __name__ == "__main__":
    unittest.main()
