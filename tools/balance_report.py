#!/usr/bin/env python3
"""Plays the whole campaign with every autoplay strategy on several seeds, prints the balance tables as
Markdown, checks the difficulty curve and can draw it as a PNG.

usage: tools/balance_report.py [--binary build/cellkeep] [--seeds 41-72] [--tune-seeds 1-8] [--levels A-B]
                               [--jobs 3] [--png docs/balance.png] [--tune-png PNG] [--check]

Each (strategy, seed) is one headless process from a fresh in-memory store; at most --jobs run at once
(the machine is shared). The curve the campaign is tuned for (see curve_problems) is checked at the
end, on the seeds checked (--seeds, by default seeds the campaign was not tuned on) and, with
--tune-seeds, on the tuning seeds too, each reported on its own; --check makes a broken property of
either the exit status (1).
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from curve_plot import LineChart  # noqa: E402

# Weakest first, as the game lists them.
STRATEGIES = ["idle", "buyer", "naive", "casual", "good"]
MIDDLE = ["buyer", "naive", "casual"]
COLORS = {"idle": (150, 150, 150), "buyer": (230, 140, 30), "naive": (200, 60, 60), "casual": (60, 160, 80),
          "good": (50, 90, 200)}
MAX_JOBS = 3


def seed_range(text):
    a, _, b = text.partition("-")
    a, b = int(a), int(b or a)
    if a > b:
        raise argparse.ArgumentTypeError("--seeds needs A-B with A <= B")
    return list(range(a, b + 1))


def play(binary, strategy, seed, levels="", extra=()):
    """The level lines of one run, and its wall time in seconds."""
    args = [binary, "--headless", *extra, "--autoplay", "--strategy", strategy, "--seed", str(seed)]
    if levels:
        args += ["--levels", levels]
    started = time.monotonic()
    run = subprocess.run(args, capture_output=True, text=True)
    wall = time.monotonic() - started
    if run.returncode != 0:
        sys.exit(f"{strategy} seed {seed}: exit {run.returncode}: {run.stderr.strip()}")
    return [json.loads(l) for l in run.stdout.splitlines() if l.startswith("{")], wall


def play_all(binary, strategies, seeds, levels="", extra=(), jobs=MAX_JOBS):
    """{strategy: {seed: (lines, wall)}}."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, min(jobs, MAX_JOBS))) as pool:
        futures = {(s, seed): pool.submit(play, binary, s, seed, levels, extra) for s in strategies
                   for seed in seeds}
        out = {s: {} for s in strategies}
        for (s, seed), f in futures.items():
            out[s][seed] = f.result()
    return out


def win_rates(runs):
    """{level: share of the seeds that won it} of one strategy's runs ({seed: lines})."""
    won, played = {}, {}
    for lines in runs.values():
        for l in lines:
            played[l["level"]] = played.get(l["level"], 0) + 1
            won[l["level"]] = won.get(l["level"], 0) + (1 if l["won"] else 0)
    return {n: won[n] / played[n] for n in sorted(played)}


def mean_wins(runs, first, last):
    """Levels won among first..last, averaged over the seeds."""
    counts = [sum(1 for l in lines if first <= l["level"] <= last and l["won"]) for lines in runs.values()]
    return sum(counts) / len(counts) if counts else 0.0


FULL_HEARTS = 5  # the level scene's base health


def level_rate(runs, first, last):
    """Share of the levels first..last won, over every seed."""
    picked = [l["won"] for lines in runs.values() for l in lines if first <= l["level"] <= last]
    return sum(picked) / len(picked) if picked else 0.0


def curve_problems(results, max_rise=0.20, max_fall=0.35, complete=True):
    """Every way the measured curve misses what the campaign is tuned for, as text naming the property
    (and the level) that fails; empty: all hold.

    results: {strategy: {seed: level lines}}. The properties:
    - idle: loses every level after the first;
    - buyer early / buyer late: wins most of levels 1-5 (3 or more on average) and at most a fifth of
      the levels after 15;
    - naive late: wins under a third of levels 21-30;
    - casual total: wins 55-80 % of the campaign;
    - good total / good hearts: wins at least 28 of 30 levels on average, and ends at least a third of
      the levels with fewer than every heart (or lost);
    - free level / cliff: for every strategy, a level's win rate is at most max_rise above the previous
      level's and at most max_fall below it;
    - falling: for buyer, naive and casual the first third of the levels is won more often than the last.
    complete False: the results stop part way through the campaign, so only the level-by-level
    properties (idle, free level, cliff) are checked.
    """
    problems = []
    if "idle" in results:
        for seed, lines in sorted(results["idle"].items()):
            won = [l["level"] for l in lines if l["won"] and l["level"] > 1]
            if won:
                problems.append(f"idle: wins level(s) {won} on seed {seed}: they cannot be lost by doing nothing")
    for s in STRATEGIES:
        if s not in results:
            continue
        rates = win_rates(results[s])
        levels = sorted(rates)
        for n, m in zip(levels, levels[1:]):
            if rates[m] - rates[n] > max_rise + 1e-9:
                problems.append(f"free level: {s} wins level {m} {rates[m]:.0%}, more than {max_rise:.0%} "
                                f"above level {n} ({rates[n]:.0%})")
            if rates[n] - rates[m] > max_fall + 1e-9:
                problems.append(f"cliff: {s} wins level {m} {rates[m]:.0%}, more than {max_fall:.0%} "
                                f"below level {n} ({rates[n]:.0%})")
    if not complete:
        return problems
    count = max((l["level"] for r in results.values() for ls in r.values() for l in ls), default=0)
    if "buyer" in results:
        early = mean_wins(results["buyer"], 1, 5)
        if early < 3:
            problems.append(f"buyer early: wins {early:.2f} of levels 1-5 on average (3 or more wanted)")
        late = level_rate(results["buyer"], 16, count)
        if late > 0.2 + 1e-9:
            problems.append(f"buyer late: wins {late:.0%} of levels 16-{count} (a fifth or fewer wanted)")
    if "naive" in results:
        late = level_rate(results["naive"], 21, 30)
        if not late < 1 / 3:
            problems.append(f"naive late: wins {late:.0%} of levels 21-30 (under a third wanted)")
    if "casual" in results:
        total = level_rate(results["casual"], 1, count)
        if not 0.55 - 1e-9 <= total <= 0.80 + 1e-9:
            problems.append(f"casual total: wins {total:.0%} of the campaign (55-80 % wanted)")
    if "good" in results:
        runs = results["good"]
        total = mean_wins(runs, 1, count)
        if total < 28 / 30 * count - 1e-9:
            problems.append(f"good total: wins {total:.1f} of {count} levels on average "
                            f"({28 / 30 * count:.0f} or more wanted)")
        ends = [l for ls in runs.values() for l in ls]
        hurt = sum(1 for l in ends if not l["won"] or l["health"] < FULL_HEARTS) / max(1, len(ends))
        if hurt < 1 / 3:
            problems.append(f"good hearts: loses hearts on {hurt:.0%} of the levels (a third or more wanted)")
    for s in MIDDLE:
        if s not in results:
            continue
        rates = win_rates(results[s])
        levels = [n for n in sorted(rates) if n > 1]
        third = max(1, len(levels) // 3)
        head = sum(rates[n] for n in levels[:third]) / third
        tail = sum(rates[n] for n in levels[-third:]) / third
        if not head > tail:
            problems.append(f"falling: {s} wins the first {third} levels after the tutorial {head:.0%} of the "
                            f"time, not more than the last {third} ({tail:.0%})")
    return problems


def draw(results, path, seeds):
    levels = sorted({l["level"] for runs in results.values() for lines in runs.values() for l in lines})
    chart = LineChart(960, 540, (min(levels), max(levels)), (0, 100))
    for s in STRATEGIES:
        if s in results:
            rates = win_rates(results[s])
            chart.series(s, [(n, 100 * rates[n]) for n in levels], COLORS[s])
    chart.write(path, f"levels won per strategy, seeds {seeds[0]}-{seeds[-1]}", "level", "won %",
                x_ticks=[n for n in levels if n == 1 or n % 5 == 0], y_ticks=[0, 25, 50, 75, 100])


def report(timed, seeds):
    """Prints the tables; timed: {strategy: {seed: (lines, wall seconds)}}."""
    results = {s: {seed: lines for seed, (lines, _) in r.items()} for s, r in timed.items()}
    strategies = [s for s in STRATEGIES if s in results]
    levels = sorted({l["level"] for runs in results.values() for lines in runs.values() for l in lines})
    rates = {s: win_rates(results[s]) for s in strategies}
    n = len(seeds)
    print(f"Levels won of {n} seeds, per strategy; the last columns: the good strategy's hearts left "
          "(mean over the seeds) and its mean game time.")
    print()
    print("| level | " + " | ".join(strategies) + " | good hearts | good time s |")
    print("|---:|" + "---:|" * len(strategies) + "---:|---:|")
    for level in levels:
        cells = [f"{round(rates[s][level] * n)}/{n}" for s in strategies]
        extra = ["", ""]
        if "good" in results:
            lines = [l for ls in results["good"].values() for l in ls if l["level"] == level]
            extra = [f"{sum(l['health'] for l in lines) / len(lines):.1f}",
                     f"{sum(l['time'] for l in lines) / len(lines):.0f}"]
        print(f"| {level} | " + " | ".join(cells) + " | " + " | ".join(extra) + " |")
    print()
    print("| strategy | levels won (mean of the seeds) | of levels 1-5 | of levels 16-30 | of levels 21-30 "
          "| with every heart | game time s | wall time s (one campaign) |")
    print("|:---|---:|---:|---:|---:|---:|---:|---:|")
    for s in strategies:
        runs = results[s]
        walls = [w for _, w in timed[s].values()]
        perfect = sum(1 for ls in runs.values() for l in ls if l["won"] and l["health"] == FULL_HEARTS) / len(runs)
        game = sum(l["time"] for ls in runs.values() for l in ls) / len(runs)
        print(f"| {s} | {mean_wins(runs, 1, 10**6):.1f} / {len(levels)} | {mean_wins(runs, 1, 5):.1f} "
              f"| {mean_wins(runs, 16, 30):.1f} | {mean_wins(runs, 21, 30):.1f} | {perfect:.1f} | {game:.0f} "
              f"| {sum(walls) / len(walls):.2f} |")


TYPES = ["dark", "red", "blue", "green", "white"]
UPGRADES = ["damage", "luck", "income"]


def shop_overlay(folder, name, types):
    """An asset overlay whose shop offers only these tower types (the tutorial's towers too)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "data", "towers.json")
    with open(path) as f:
        towers = json.load(f)
    for key in ("tier1Tower", "tier2Tower", "tier3Tower"):
        towers[key] = [t for t in towers[key] if t["template"].split("/")[-1].split("_")[0] in types]
    towers["tutorialTowers"] = [{"template": f"towers/{types[0]}_1"}] * len(towers["tutorialTowers"])
    out = os.path.join(folder, name)
    os.makedirs(os.path.join(out, "data"), exist_ok=True)
    with open(os.path.join(out, "data", "towers.json"), "w") as f:
        json.dump(towers, f)
    return out


def play_choices(binary, seeds, jobs):
    """The runs the choice properties need: {label: {seed: lines}}. Labels: "naive" (the whole shop),
    "only <type>", "without <type>", "<strategy>+<upgrade>", "good+none", "buyer with good's upgrades"."""
    import tempfile
    runs = {}
    with tempfile.TemporaryDirectory() as folder:
        tasks = {"naive": ("naive", [], None)}
        for t in TYPES:
            tasks[f"only {t}"] = ("naive", ["--assets", shop_overlay(folder, "only_" + t, [t])], None)
            rest = [x for x in TYPES if x != t]
            tasks[f"without {t}"] = ("naive", ["--assets", shop_overlay(folder, "without_" + t, rest)], None)
        for s in ["buyer", "naive", "casual", "good"]:
            for u in UPGRADES:
                tasks[f"{s}+{u}"] = (f"{s}+{u}", [], None)
        tasks["good+none"] = ("good+none", [], None)
        tasks["good"] = ("good", [], None)
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, min(jobs, MAX_JOBS))) as pool:
            futures = {(label, seed): pool.submit(play, binary, strategy, seed, "", extra)
                       for label, (strategy, extra, _) in tasks.items() for seed in seeds}
            for (label, seed), f in futures.items():
                runs.setdefault(label, {})[seed] = f.result()[0]
            # The buyer, holding the upgrades good ended the campaign with on the same seed.
            later = {}
            for seed in seeds:
                ups = runs["good"][seed][-1]["upgrades"]
                scenario = os.path.join(folder, f"good_upgrades_{seed}.json")
                with open(scenario, "w") as f:
                    json.dump({"store": {"upgrade_damage": ups["damage"], "upgrade_luck": ups["luck"],
                                         "upgrade_income": ups["income"]}}, f)
                later[seed] = pool.submit(play, binary, "buyer+none", seed, "", ["--scenario", scenario])
            for seed, f in later.items():
                runs.setdefault("buyer with good's upgrades", {})[seed] = f.result()[0]
    return runs


# The runs whose poison must deliver: whole campaigns of naive and good, and the shop of green towers only.
POISON_RUNS = ["naive", "good", "only green"]
MIN_POISON_SHARE = 0.60


def poison_share(runs):
    """Poison ticks that hit over the ticks of every poisoning run to its end (the bot's per-level
    "poison" counts), over every seed; None when no level poisoned anything."""
    counts = [l["poison"] for lines in runs.values() for l in lines if l.get("poison")]
    nominal = sum(c["nominal_ticks"] for c in counts)
    return sum(c["ticks"] for c in counts) / nominal if nominal > 0 else None


def choice_problems(runs, count=30):
    """The properties of real choices, as text naming the one that fails (empty: all hold): one-type
    shops give naive totals within 25 % of each other and no shop without a type raises naive's total
    by more than 5 %; buying only one upgrade gives each strategy totals within 15 % of each other; good
    without upgrades wins 24 of 30 or more; buyer with good's final upgrades wins at most half; poison
    delivers at least MIN_POISON_SHARE of its ticks in each of POISON_RUNS."""
    def total(label):
        return mean_wins(runs[label], 1, 10**6)
    problems = []
    only = {t: total(f"only {t}") for t in TYPES if f"only {t}" in runs}
    if only and min(only.values()) * 1.25 < max(only.values()) - 1e-9:
        low, high = min(only, key=only.get), max(only, key=only.get)
        problems.append(f"tower types: naive wins {only[low]:.1f} with only {low} in the shop and {only[high]:.1f} "
                        f"with only {high}: more than 25 % apart")
    if "naive" in runs:
        full = total("naive")
        for t in TYPES:
            if f"without {t}" in runs and total(f"without {t}") > full * 1.05 + 1e-9:
                problems.append(f"tower types: a shop without {t} lets naive win {total(f'without {t}'):.1f}, more "
                                f"than 5 % above the whole shop's {full:.1f}")
    for s in ["buyer", "naive", "casual", "good"]:
        got = {u: total(f"{s}+{u}") for u in UPGRADES if f"{s}+{u}" in runs}
        if got and min(got.values()) * 1.15 < max(got.values()) - 1e-9:
            low, high = min(got, key=got.get), max(got, key=got.get)
            problems.append(f"upgrades: {s} buying only {high} wins {got[high]:.1f}, only {low} {got[low]:.1f}: "
                            "more than 15 % apart")
    if "good+none" in runs and total("good+none") < 24 / 30 * count - 1e-9:
        problems.append(f"upgrades: good without upgrades wins {total('good+none'):.1f} (24 or more wanted)")
    label = "buyer with good's upgrades"
    if label in runs and total(label) > count / 2 + 1e-9:
        problems.append(f"upgrades: buyer with the upgrades good ends with wins {total(label):.1f} (at most half wanted)")
    for label in POISON_RUNS:
        share = poison_share(runs[label]) if label in runs else None
        if share is not None and share < MIN_POISON_SHARE - 1e-9:
            problems.append(f"poison: {label} delivers {share:.0%} of the poison's nominal ticks "
                            f"({MIN_POISON_SHARE:.0%} or more wanted)")
    return problems


def report_choices(runs):
    print("| run | levels won (mean of the seeds) | of levels 21-30 |")
    print("|:---|---:|---:|")
    for label, r in runs.items():
        print(f"| {label} | {mean_wins(r, 1, 10**6):.1f} | {mean_wins(r, 21, 30):.1f} |")
    if "naive" in runs and any(f"without {t}" in runs for t in TYPES):
        # What a type adds to the whole shop: a slow tower's own damage is small, its worth is what the
        # others hit while enemies walk slowly, so it shows here and not in its one-type shop.
        print()
        print("| type | naive, only this type | without it | the whole shop's levels it is worth |")
        print("|:---|---:|---:|---:|")
        full = mean_wins(runs["naive"], 1, 10**6)
        for t in TYPES:
            if f"without {t}" in runs:
                only = mean_wins(runs[f"only {t}"], 1, 10**6) if f"only {t}" in runs else float("nan")
                without = mean_wins(runs[f"without {t}"], 1, 10**6)
                print(f"| {t} | {only:.1f} | {without:.1f} | {full - without:+.1f} |")
    shares = {label: poison_share(runs[label]) for label in POISON_RUNS if label in runs}
    shares = {label: share for label, share in shares.items() if share is not None}
    if shares:
        print()
        print("Poison delivered (ticks that hit over the ticks of every poisoning run to its end): " +
              ", ".join(f"{label} {share:.0%}" for label, share in shares.items()) + ".")


def speed_problems(normal, fast):
    """Levels whose result at 2x differs from 1x: normal and fast are {strategy: {seed: lines}}, fast's
    strategies named "<strategy>*2"."""
    problems = []
    for name, runs in sorted(fast.items()):
        s = name[:-2]
        for seed, lines in sorted(runs.items()):
            base = {l["level"]: (l["won"], l["health"]) for l in normal.get(s, {}).get(seed, [])}
            differ = [l["level"] for l in lines if l["level"] in base and base[l["level"]] != (l["won"], l["health"])]
            if differ:
                problems.append(f"speed: {s} at 2x ends level(s) {differ} otherwise than at 1x on seed {seed}")
    return problems


def print_problems(problems):
    if problems:
        print("The curve misses:")
        for p in problems:
            print(f"- {p}")
    else:
        print("Every property of the curve holds.")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default="build/cellkeep")
    parser.add_argument("--levels", default="")
    parser.add_argument("--seeds", type=seed_range, default=seed_range("41-72"),
                        help="the seeds the curve is checked on (default 41-72, seeds it was not tuned on)")
    parser.add_argument("--seed", type=int, help="one seed (the same as --seeds N-N)")
    parser.add_argument("--tune-seeds", type=seed_range, default=None,
                        help="also play, report and check the seeds the campaign was tuned on (e.g. 1-8)")
    parser.add_argument("--strategies", default=",".join(STRATEGIES))
    parser.add_argument("--jobs", type=int, default=MAX_JOBS, help=f"processes at once (at most {MAX_JOBS})")
    parser.add_argument("--assets", action="append", default=[], help="an asset overlay folder")
    parser.add_argument("--png", help="write the curve of --seeds to this PNG file")
    parser.add_argument("--tune-png", help="write the curve of --tune-seeds to this PNG file")
    parser.add_argument("--max-rise", type=float, default=0.20,
                        help="how much more often a level may be won than the one before it (share of seeds)")
    parser.add_argument("--max-fall", type=float, default=0.35,
                        help="how much less often a level may be won than the one before it (share of seeds)")
    parser.add_argument("--check", action="store_true", help="exit 1 when a curve property is broken")
    parser.add_argument("--speed-seeds", type=seed_range, default=seed_range("41-44"),
                        help="of --seeds, those also played at 2x by naive and good, whose results must match 1x")
    parser.add_argument("--choices", action="store_true",
                        help="instead of the curve: one-type and one-type-less shops, one-upgrade strategies, good "
                             "without upgrades, buyer with good's upgrades (on --seeds)")
    parser.add_argument("--save", help="also write the runs' lines and wall times to this JSON file")
    parser.add_argument("--load", help="report on the runs saved by --save instead of playing")
    options = parser.parse_args()
    seeds = [options.seed] if options.seed is not None else options.seeds
    strategies = [s for s in options.strategies.split(",") if s]
    for s in strategies:
        if s not in STRATEGIES:
            sys.exit(f"no strategy '{s}' (there are: {', '.join(STRATEGIES)})")

    extra = [a for d in options.assets for a in ("--assets", d)]
    if options.choices:
        if options.load:
            with open(options.load) as f:
                runs = {label: {int(k): v for k, v in r.items()} for label, r in json.load(f).items()}
        else:
            runs = play_choices(options.binary, seeds, options.jobs)
        if options.save:
            with open(options.save, "w") as f:
                json.dump(runs, f)
        print(f"## choices, seeds {seeds[0]}-{seeds[-1]}")
        print()
        report_choices(runs)
        print()
        problems = choice_problems(runs)
        print_problems(problems)
        return 1 if problems and options.check else 0
    # {set name: {strategy: {seed: (lines, wall)}}}; the tuning seeds first, as the docs show them.
    sets = {}
    if options.load:
        with open(options.load) as f:
            saved = json.load(f)
        if set(saved) <= set(STRATEGIES):
            saved = {"unseen": saved}  # one set of runs, saved before the sets had names
        for name, runs in saved.items():
            sets[name] = {s: {int(seed): (run["lines"], run["wall"]) for seed, run in r.items()}
                          for s, r in runs.items() if s in strategies or name == "2x"}
    else:
        if options.tune_seeds:
            sets["tuning"] = play_all(options.binary, strategies, options.tune_seeds, options.levels, extra,
                                      options.jobs)
        sets["unseen"] = play_all(options.binary, strategies, seeds, options.levels, extra, options.jobs)
        fast_seeds = [seed for seed in options.speed_seeds if seed in seeds]
        fast = [f"{s}*2" for s in ("naive", "good") if s in strategies]
        if fast_seeds and fast:
            sets["2x"] = play_all(options.binary, fast, fast_seeds, options.levels, extra, options.jobs)
    if options.save:
        with open(options.save, "w") as f:
            json.dump({name: {s: {str(seed): {"lines": lines, "wall": wall} for seed, (lines, wall) in r.items()}
                              for s, r in results.items()} for name, results in sets.items()}, f)
    failed = False
    if sets.get("2x"):
        fast = {s: {seed: lines for seed, (lines, _) in r.items()} for s, r in sets.pop("2x").items()}
        normal = {s: {seed: lines for seed, (lines, _) in r.items()} for s, r in sets["unseen"].items()}
        problems = speed_problems(normal, fast)
        fast_seeds = sorted({seed for r in fast.values() for seed in r})
        print(f"## 2x against 1x: {', '.join(sorted(fast))} on seeds {fast_seeds[0]}-{fast_seeds[-1]}")
        print()
        print_problems(problems)
        print()
        failed = failed or bool(problems)
    for name, timed in sets.items():
        set_seeds = sorted({seed for r in timed.values() for seed in r})
        title = "tuning seeds" if name == "tuning" else "seeds"
        print(f"## {title} {set_seeds[0]}-{set_seeds[-1]}" + (" (not tuned on)" if name != "tuning" else ""))
        print()
        report(timed, set_seeds)
        results = {s: {seed: lines for seed, (lines, _) in r.items()} for s, r in timed.items()}
        png = options.tune_png if name == "tuning" else options.png
        if png:
            draw(results, png, set_seeds)
            print(f"\n(curve drawn to {png})")
        problems = curve_problems(results, options.max_rise, options.max_fall, complete=not options.levels)
        print()
        print_problems(problems)
        print()
        failed = failed or bool(problems)
    return 1 if failed and options.check else 0


if __name__ == "__main__":
    sys.exit(main())
