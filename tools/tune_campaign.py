#!/usr/bin/env python3
"""Sets the per-level budget multipliers of tools/campaign.json toward the difficulty curve, level by
level, with every autoplay strategy on every seed given.

usage: tools/tune_campaign.py [--seeds 1-8] [--from 2] [--to 30] [--step 0.9] [--binary build/cellkeep]
                              [--start-rate 0.95] [--end-rate 0.1] [--tolerance 0.15] [--rounds N]

--rounds N tunes in whole-campaign rounds instead: each round plays the whole campaign with every
strategy on every seed (as tools/balance_report.py does), checks the curve, and moves every level's
multiplier one step by the same rules at once; the round with the fewest broken properties is kept.

A level's multiplier is lowered while the good strategy loses it on any seed (or keeps fewer than
--good-hearts hearts, a margin for the seeds the tuner does not play); otherwise it is moved so
that the middle strategies (buyer, naive, casual) win it about as often as the target: a share falling
linearly from --start-rate at the first tuned level to --end-rate at the last level. Each strategy and
seed plays the level from the progress (stored money and upgrades) that it reached on the level before.
At most three games run at once (the machine is shared).

After each level the properties of the curve (tools/balance_report.py: curve_problems) are checked on
the levels tuned so far, and a property that the level's new multiplier breaks is reported. It rewrites
only the multiplier object of campaign.json and the level files (through make_campaign.py); review the
change and rerun tools/balance_report.py over the whole campaign afterwards.
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from balance_report import (MAX_JOBS, MIDDLE, STRATEGIES, curve_problems, play_all, seed_range,  # noqa: E402
                            win_rates)

KNOBS = os.path.join(HERE, "campaign.json")


def generate():
    run = subprocess.run([sys.executable, os.path.join(HERE, "make_campaign.py")], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"make_campaign.py: {run.stderr.strip()}")


def write_multipliers(multipliers):
    """Rewrites only the budget.multiplier object of the knobs file, keeping the rest as written."""
    with open(KNOBS) as f:
        text = f.read()
    start = text.index('"multiplier": {')
    end = text.index("}", start) + 1
    items = sorted(multipliers.items(), key=lambda kv: int(kv[0]))
    body = ",\n".join(f'      "{k}": {v}' for k, v in items)
    with open(KNOBS, "w") as f:
        f.write(text[:start] + '"multiplier": {\n' + body + "\n    }" + text[end:])


def play(binary, strategy, level, seed, store, folder):
    scenario = os.path.join(folder, f"store_{strategy}_{seed}.json")
    with open(scenario, "w") as f:
        json.dump({"store": store}, f)
    # One game seed per level: the same seed on every level would give a seed the same tower draws on
    # every level, good or bad, where a whole campaign's run draws on.
    game_seed = seed * 1000 + level
    run = subprocess.run([binary, "--headless", "--autoplay", "--strategy", strategy, "--levels",
                          f"{level}-{level}", "--seed", str(game_seed), "--scenario", scenario],
                         capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"{strategy} level {level} seed {seed}: {run.stderr.strip()}")
    return json.loads(run.stdout.splitlines()[-1])


def store_after(line):
    u = line["upgrades"]
    return {"level_loop": 1, "money": line["money"], "upgrade_damage": u["damage"], "upgrade_luck": u["luck"],
            "upgrade_income": u["income"]}


def tune_rounds(options, knobs):
    """Whole-campaign rounds: every strategy plays the whole campaign on every seed (as the balance
    report does), then every level's multiplier takes one step toward the curve at once; the round with
    the fewest broken properties is kept."""
    count = knobs["level_count"]
    multipliers = knobs["budget"]["multiplier"]
    best = None  # (problems, multipliers)
    for round_number in range(1, options.rounds + 1):
        timed = play_all(options.binary, STRATEGIES, options.seeds, jobs=options.jobs)
        results = {s: {seed: lines for seed, (lines, _) in r.items()} for s, r in timed.items()}
        problems = curve_problems(results)
        print(f"round {round_number}: {len(problems)} propert{'y' if len(problems) == 1 else 'ies'} broken",
              flush=True)
        for p in problems:
            print(f"  - {p}", flush=True)
        if best is None or len(problems) <= len(best[0]):
            best = (problems, dict(multipliers))
        if not problems or round_number == options.rounds:
            break
        span = max(1, count - options.first)
        rates = {s: win_rates(results[s]) for s in MIDDLE}
        for level in range(options.first, count + 1):
            # A middle strategy that wins the next level far more often than this one: this one is a
            # bump in the curve, whatever the target says.
            bump = any(rates[s].get(level + 1, 0) - rates[s][level] > options.margin for s in MIDDLE)
            target = options.start_rate + (options.end_rate - options.start_rate) * (level - options.first) / span
            lines = {s: [l for ls in results[s].values() for l in ls if l["level"] == level] for s in STRATEGIES}
            good_short = sum(1 for l in lines["good"] if not l["won"] or l["health"] < options.good_hearts)
            middle = [l["won"] for s in MIDDLE for l in lines[s]]
            rate = sum(middle) / len(middle)
            m = multipliers.get(str(level), 1.0)
            if good_short:
                m *= options.step ** min(3, good_short)
            elif bump:
                m *= options.step
            elif rate > target + options.tolerance:
                m /= options.step ** min(3, int((rate - target) / options.tolerance))
            elif rate < target - options.tolerance:
                m *= options.step ** min(3, int((target - rate) / options.tolerance))
            m = round(m, 3)
            if m == 1.0:
                multipliers.pop(str(level), None)
            else:
                multipliers[str(level)] = m
        write_multipliers(multipliers)
        generate()
    problems, kept = best
    multipliers.clear()
    multipliers.update(kept)
    write_multipliers(multipliers)
    generate()
    print("\n" + ("Every property of the curve holds." if not problems else
                  "Kept the round with the fewest broken properties; the curve misses:\n" +
                  "\n".join(f"- {p}" for p in problems)))
    return 1 if problems else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default="build/cellkeep")
    parser.add_argument("--seeds", type=seed_range, default=seed_range("1-8"))
    parser.add_argument("--from", dest="first", type=int, default=2, help="first level to tune")
    parser.add_argument("--to", dest="last", type=int, default=0, help="last level to tune (default: all)")
    parser.add_argument("--step", type=float, default=0.9, help="factor of one step down (its inverse up)")
    parser.add_argument("--tries", type=int, default=10, help="most tries per level")
    parser.add_argument("--start-rate", type=float, default=0.95,
                        help="target share of wins of the middle strategies at the first tuned level")
    parser.add_argument("--end-rate", type=float, default=0.1, help="the same at the last level")
    parser.add_argument("--tolerance", type=float, default=0.15, help="how far from the target is close enough")
    parser.add_argument("--jobs", type=int, default=MAX_JOBS, help=f"games at once (at most {MAX_JOBS})")
    parser.add_argument("--margin", type=float, default=0.375,
                        help="with --rounds: a level won this much less often than the next is made easier")
    parser.add_argument("--rounds", type=int, default=0,
                        help="tune in this many whole-campaign rounds instead of level by level")
    parser.add_argument("--good-hearts", type=int, default=2,
                        help="good must win every seed with at least this many hearts left")
    options = parser.parse_args()
    seeds = options.seeds

    with open(KNOBS) as f:
        knobs = json.load(f)
    if options.rounds:
        return tune_rounds(options, knobs)
    count = knobs["level_count"]
    last = options.last or count
    multipliers = knobs["budget"]["multiplier"]
    strategies = STRATEGIES
    stores = {(s, seed): {"level_loop": 1} for s in strategies for seed in seeds}
    played = {s: {seed: [] for seed in seeds} for s in strategies}  # the accepted level lines
    reported = set()
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=max(1, min(options.jobs, MAX_JOBS)))

    def run_level(level):
        jobs = {(s, seed): pool.submit(play, options.binary, s, level, seed, stores[(s, seed)], folder)
                for s in strategies for seed in seeds}
        return {key: job.result() for key, job in jobs.items()}

    def middle_rate(results):
        wins = [results[(s, seed)]["won"] for s in MIDDLE for seed in seeds]
        return sum(wins) / len(wins)

    with tempfile.TemporaryDirectory() as folder:
        for level in range(1, last + 1):
            span = max(1, count - options.first)
            target = options.start_rate + (options.end_rate - options.start_rate) * (level - options.first) / span
            tried = {}  # multiplier -> (results, good won every seed, middle rate)
            m = multipliers.get(str(level), 1.0)
            for attempt in range(options.tries):
                results = run_level(level)
                good_ok = all(results[("good", seed)]["won"] and results[("good", seed)]["health"] >= options.good_hearts
                              for seed in seeds)
                rate = middle_rate(results)
                tried[m] = (results, good_ok, rate)
                hearts = sorted(results[("good", seed)]["health"] for seed in seeds)
                print(f"level {level}: x{m:.3f} good {'wins every seed' if good_ok else 'loses or nearly'} (hearts "
                      f"{hearts}), middle strategies win {rate:.0%} (target {target:.0%})", flush=True)
                if level < options.first:
                    break
                # Far from the target: up to three steps at once.
                step = options.step ** min(3, 1 + int(abs(rate - target) / options.tolerance))
                if not good_ok:
                    nxt = m * options.step
                elif rate > target + options.tolerance:
                    nxt = m / step
                elif rate < target - options.tolerance:
                    nxt = m * step
                else:
                    break
                nxt = round(nxt, 3)
                if nxt in tried or attempt == options.tries - 1:
                    break  # back where it has been: settle below
                m = nxt
                multipliers[str(level)] = m
                write_multipliers(multipliers)
                generate()
            if level >= options.first:
                # The multiplier whose middle share is nearest the target among those good wins on
                # every seed (the lowest tried when good lost them all).
                winners = {k: v for k, v in tried.items() if v[1]}
                if winners:
                    m = min(winners, key=lambda k: (abs(winners[k][2] - target), k))
                else:
                    m = min(tried)
                    print(f"level {level}: good loses at every multiplier tried; kept the lowest, x{m:.3f}")
                results = tried[m][0]
                multipliers[str(level)] = m
                if multipliers[str(level)] == 1.0:
                    del multipliers[str(level)]
                write_multipliers(multipliers)
                generate()
            for (s, seed), line in results.items():
                stores[(s, seed)] = store_after(line)
                played[s][seed].append(line)
            # The properties over the whole curve are checked once the last level is in.
            for p in curve_problems(played, complete=level == count):
                if p not in reported:
                    reported.add(p)
                    print(f"level {level}: x{multipliers.get(str(level), 1.0):.3f} breaks: {p}", flush=True)
    problems = curve_problems(played, complete=last == count)
    print("\n" + ("Every property of the curve holds on the levels tuned." if not problems else
                  "The curve misses:\n" + "\n".join(f"- {p}" for p in problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
