#!/usr/bin/env python3
"""Plays the whole campaign with every autoplay strategy and prints the balance table as Markdown.

usage: tools/balance_report.py [--binary build/cellkeep] [--levels A-B] [--seed N]

Each strategy runs in its own headless process from a fresh in-memory store; the wall time of each
run is printed under the table.
"""
import argparse
import json
import subprocess
import sys
import time

STRATEGIES = ["good", "naive"]


def play(binary, strategy, levels, seed, extra=()):
    args = [binary, "--headless", *extra, "--autoplay", "--strategy", strategy, "--seed", str(seed)]
    if levels:
        args += ["--levels", levels]
    started = time.monotonic()
    run = subprocess.run(args, capture_output=True, text=True)
    wall = time.monotonic() - started
    if run.returncode != 0:
        sys.exit(f"{strategy}: exit {run.returncode}: {run.stderr.strip()}")
    lines = [json.loads(l) for l in run.stdout.splitlines() if l.startswith("{")]
    return lines, wall


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default="build/cellkeep")
    parser.add_argument("--levels", default="")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--assets", action="append", default=[], help="an asset overlay folder")
    options = parser.parse_args()

    results = {s: play(options.binary, s, options.levels, options.seed,
                     [a for d in options.assets for a in ("--assets", d)]) for s in STRATEGIES}
    good, naive = results["good"][0], results["naive"][0]
    print("| level | good: result | hearts | time s | towers | merges | stored money | damage / luck / income "
          "| naive: result | hearts | towers | merges |")
    print("|---:|:---|---:|---:|---:|---:|---:|:---|:---|---:|---:|---:|")
    for g, n in zip(good, naive):
        u = g["upgrades"]
        print(f"| {g['level']} | {'won' if g['won'] else 'lost in wave %d/%d' % (g['wave'], g['waves'])} | {g['health']} | {g['time']:.0f} "
              f"| {g['towers_bought']} | {g['merges']} | {g['money']} | {u['damage']} / {u['luck']} / {u['income']} "
              f"| {'won' if n['won'] else 'lost in wave %d/%d' % (n['wave'], n['waves'])} | {n['health']} | {n['towers_bought']} | {n['merges']} |")
    print()
    for s in STRATEGIES:
        lines, wall = results[s]
        wins = sum(1 for l in lines if l["won"])
        perfect = sum(1 for l in lines if l["won"] and l["health"] == 5)
        print(f"- {s}: {wins}/{len(lines)} levels won, {perfect} with every heart; "
              f"{sum(l['time'] for l in lines):.0f} s of game time played in {wall:.2f} s wall")


if __name__ == "__main__":
    main()
