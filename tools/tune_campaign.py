#!/usr/bin/env python3
"""Sets the per-level budget multipliers of tools/campaign.json, level by level: lower until the good
strategy wins the level on every seed given, higher (from --challenge-from on) while every seed keeps at
least --easy-hearts hearts. Each level starts from the progress (stored money and upgrades) that the
same seed reached on the level before.

usage: tools/tune_campaign.py [--seeds 1-8] [--from 2] [--step 0.92] [--binary build/cellkeep]

It rewrites tools/campaign.json's budget.multiplier and the level files (through make_campaign.py);
review the change and rerun tools/balance_report.py afterwards.
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
KNOBS = os.path.join(HERE, "campaign.json")


def generate():
    subprocess.run([sys.executable, os.path.join(HERE, "make_campaign.py")], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def write_multipliers(multipliers):
    """Rewrites only the budget.multiplier object of the knobs file, keeping the rest as written."""
    text = open(KNOBS).read()
    start = text.index('"multiplier": {')
    end = text.index("}", start) + 1
    items = sorted(multipliers.items(), key=lambda kv: int(kv[0]))
    body = ",\n".join(f'      "{k}": {v}' for k, v in items)
    with open(KNOBS, "w") as f:
        f.write(text[:start] + '"multiplier": {\n' + body + "\n    }" + text[end:])


def play(binary, level, seed, store, folder):
    scenario = os.path.join(folder, f"store_{seed}.json")
    with open(scenario, "w") as f:
        json.dump({"store": store}, f)
    run = subprocess.run([binary, "--headless", "--autoplay", "--levels", f"{level}-{level}", "--seed",
                          str(seed), "--scenario", scenario], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"level {level} seed {seed}: {run.stderr.strip()}")
    return json.loads(run.stdout.splitlines()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default="build/cellkeep")
    parser.add_argument("--seeds", default="1-8")
    parser.add_argument("--from", dest="first", type=int, default=2)
    parser.add_argument("--step", type=float, default=0.92)
    parser.add_argument("--tries", type=int, default=10)
    parser.add_argument("--easy-hearts", type=int, default=4,
                        help="a level that every seed wins with at least this many hearts is made harder")
    parser.add_argument("--challenge-from", type=int, default=8,
                        help="the first level that the tuner may make harder")
    options = parser.parse_args()
    a, b = (int(x) for x in options.seeds.split("-"))
    seeds = list(range(a, b + 1))

    with open(KNOBS) as f:
        knobs = json.load(f)
    count = knobs["level_count"]
    stores = {s: {"level_loop": 1} for s in seeds}
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count())
    with tempfile.TemporaryDirectory() as folder:
        for level in range(1, count + 1):
            multipliers = knobs["budget"]["multiplier"]
            lowered = raised = reverted = False
            last_good = None  # (multiplier, results) of the last try that every seed won
            for attempt in range(options.tries):
                jobs = {s: pool.submit(play, options.binary, level, s, stores[s], folder) for s in seeds}
                results = {s: j.result() for s, j in jobs.items()}
                lost = [s for s, r in results.items() if not r["won"]]
                hearts = sorted(r["health"] for r in results.values())
                m = multipliers.get(str(level), 1.0)
                print(f"level {level}: x{m:.3f} lost on seeds {lost or 'none'}; hearts {hearts}", flush=True)
                if level < options.first or attempt == options.tries - 1:
                    break
                if lost and raised:
                    # One step too far: back to the last budget that every seed won.
                    m, results = last_good
                    reverted = True
                elif lost:
                    lowered = True
                    m *= options.step
                elif hearts[0] >= options.easy_hearts and level >= options.challenge_from and not lowered:
                    # Every seed kept nearly every heart: the level can ask more.
                    raised = True
                    last_good = (m, results)
                    m /= options.step
                else:
                    break
                multipliers[str(level)] = round(m, 3)
                if multipliers[str(level)] == 1.0:
                    del multipliers[str(level)]
                write_multipliers(multipliers)
                generate()
                if reverted:
                    break
            for s, r in results.items():
                u = r["upgrades"]
                stores[s] = {"level_loop": 1, "money": r["money"], "upgrade_damage": u["damage"],
                             "upgrade_luck": u["luck"], "upgrade_income": u["income"]}


if __name__ == "__main__":
    main()
