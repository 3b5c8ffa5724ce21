#!/usr/bin/env python3
"""Plays the whole campaign with every autoplay strategy on several seeds, prints the balance tables as
Markdown, checks the difficulty curve and can draw it as a PNG.

usage: tools/balance_report.py [--binary build/cellkeep] [--seeds 1-8] [--levels A-B] [--jobs 3]
                               [--png docs/balance.png] [--check]

Each (strategy, seed) is one headless process from a fresh in-memory store; at most --jobs run at once
(the machine is shared). The curve the campaign is tuned for (see curve_problems) is checked at the
end; --check makes a broken property the exit status (1).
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


def curve_problems(results, margin=0.375, early=(1, 6), late=(25, 30), complete=True):
    """Every way the measured curve misses what the campaign is tuned for, as text (empty: all hold).

    results: {strategy: {seed: level lines}}. The properties: idle loses every level after the
    tutorial; buyer wins at least 3 of the early levels and fewer of the late ones; good wins every
    level; and for each middle strategy no level after the tutorial is harder than the one after it by
    more than `margin` of the seeds, and its first third of the levels is won more often than its last.
    complete False: the results stop part way through the campaign, so only the per-level properties
    (idle, good, one level against the next) are checked.
    """
    problems = []
    if "idle" in results:
        for seed, lines in sorted(results["idle"].items()):
            won = [l["level"] for l in lines if l["won"] and l["level"] > 1]
            if won:
                problems.append(f"idle wins level(s) {won} on seed {seed}: they cannot be lost by doing nothing")
    if "buyer" in results and complete:
        a, b = mean_wins(results["buyer"], *early), mean_wins(results["buyer"], *late)
        if a < 3:
            problems.append(f"buyer wins {a:.2f} of levels {early[0]}-{early[1]} on average (3 or more wanted)")
        if not b < a:
            problems.append(f"buyer wins {b:.2f} of levels {late[0]}-{late[1]}, not fewer than the "
                            f"{a:.2f} of levels {early[0]}-{early[1]}")
    if "good" in results:
        for seed, lines in sorted(results["good"].items()):
            lost = [l["level"] for l in lines if not l["won"]]
            if lost:
                problems.append(f"good loses level(s) {lost} on seed {seed}")
    for s in MIDDLE:
        if s not in results:
            continue
        rates = win_rates(results[s])
        levels = [n for n in sorted(rates) if n > 1]
        for n, m in zip(levels, levels[1:]):
            if rates[m] - rates[n] > margin + 1e-9:
                problems.append(f"{s}: level {n} (won {rates[n]:.0%}) is harder than level {m} "
                                f"(won {rates[m]:.0%}) by more than {margin:.0%} of the seeds")
        if not complete:
            continue
        third = max(1, len(levels) // 3)
        head = sum(rates[n] for n in levels[:third]) / third
        tail = sum(rates[n] for n in levels[-third:]) / third
        if not head > tail:
            problems.append(f"{s}: the first {third} levels after the tutorial are won {head:.0%} of the time, "
                            f"not more than the last {third} ({tail:.0%})")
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
    print("| strategy | levels won (mean of the seeds) | of levels 1-6 | of levels 25-30 | with every heart "
          "| game time s | wall time s (one campaign) |")
    print("|:---|---:|---:|---:|---:|---:|---:|")
    for s in strategies:
        runs = results[s]
        walls = [w for _, w in timed[s].values()]
        perfect = sum(1 for ls in runs.values() for l in ls if l["won"] and l["health"] == 5) / len(runs)
        game = sum(l["time"] for ls in runs.values() for l in ls) / len(runs)
        print(f"| {s} | {mean_wins(runs, 1, 10**6):.1f} / {len(levels)} | {mean_wins(runs, 1, 6):.1f} "
              f"| {mean_wins(runs, 25, 30):.1f} | {perfect:.1f} | {game:.0f} | {sum(walls) / len(walls):.2f} |")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default="build/cellkeep")
    parser.add_argument("--levels", default="")
    parser.add_argument("--seeds", type=seed_range, default=seed_range("1-8"))
    parser.add_argument("--seed", type=int, help="one seed (the same as --seeds N-N)")
    parser.add_argument("--strategies", default=",".join(STRATEGIES))
    parser.add_argument("--jobs", type=int, default=MAX_JOBS, help=f"processes at once (at most {MAX_JOBS})")
    parser.add_argument("--assets", action="append", default=[], help="an asset overlay folder")
    parser.add_argument("--png", help="write the curve to this PNG file")
    parser.add_argument("--margin", type=float, default=0.375,
                        help="how much harder than the next level a level may be, as a share of the seeds")
    parser.add_argument("--check", action="store_true", help="exit 1 when a curve property is broken")
    parser.add_argument("--save", help="also write the runs' lines and wall times to this JSON file")
    parser.add_argument("--load", help="report on the runs saved by --save instead of playing")
    options = parser.parse_args()
    seeds = [options.seed] if options.seed is not None else options.seeds
    strategies = [s for s in options.strategies.split(",") if s]
    for s in strategies:
        if s not in STRATEGIES:
            sys.exit(f"no strategy '{s}' (there are: {', '.join(STRATEGIES)})")

    extra = [a for d in options.assets for a in ("--assets", d)]
    if options.load:
        with open(options.load) as f:
            saved = json.load(f)
        results = {s: {int(seed): (run["lines"], run["wall"]) for seed, run in r.items()}
                   for s, r in saved.items() if s in strategies}
        seeds = sorted({seed for r in results.values() for seed in r})
    else:
        results = play_all(options.binary, strategies, seeds, options.levels, extra, options.jobs)
    if options.save:
        with open(options.save, "w") as f:
            json.dump({s: {str(seed): {"lines": lines, "wall": wall} for seed, (lines, wall) in r.items()}
                       for s, r in results.items()}, f)
    report(results, seeds)
    if options.png:
        draw({s: {seed: lines for seed, (lines, _) in r.items()} for s, r in results.items()}, options.png, seeds)
        print(f"\n(curve drawn to {options.png})")
    problems = curve_problems({s: {seed: lines for seed, (lines, _) in r.items()} for s, r in results.items()},
                              options.margin)
    print()
    if problems:
        print("The curve misses:")
        for p in problems:
            print(f"- {p}")
    else:
        print("Every property of the curve holds.")
    return 1 if problems and options.check else 0


if __name__ == "__main__":
    sys.exit(main())
