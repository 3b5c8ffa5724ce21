#!/usr/bin/env python3
"""Runs the native and the web build of navigation_paths on every level file and compares their output:
the same build outcome, the same path statuses and corner counts, corners and nearest points within
1e-3 world units. Exit status 0 when all match, 1 on a difference (each one printed), 77 (skipped) when
the web build has not been made yet."""
import argparse
import glob
import json
import os
import subprocess
import sys

TOLERANCE = 1e-3


def run(command):
    result = subprocess.run(command, capture_output=True, text=True, timeout=240)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command[:2])} failed with status {result.returncode}:\n{result.stderr[-3000:]}")
    return json.loads(result.stdout)


def close(a, b):
    return len(a) == len(b) and all(abs(x - y) <= TOLERANCE for x, y in zip(a, b))


def compare(native, web):
    faults = []
    for n, w in zip(native, web):
        name = os.path.basename(n["level"])
        if n["built"] != w["built"] or n["error"] != w["error"]:
            faults.append(f"{name}: build native {n['built']} {n['error']!r}, web {w['built']} {w['error']!r}")
            continue
        if not n["built"]:
            continue
        for i, (pn, pw) in enumerate(zip(n["paths"], w["paths"])):
            where = f"{name} path {i} {pn['from']} -> {pn['to']}"
            if pn["status"] != pw["status"]:
                faults.append(f"{where}: status native {pn['status']}, web {pw['status']}")
            elif len(pn["corners"]) != len(pw["corners"]):
                faults.append(f"{where}: native {pn['corners']}, web {pw['corners']}")
            else:
                for cn, cw in zip(pn["corners"], pw["corners"]):
                    if not close(cn, cw):
                        faults.append(f"{where}: corner native {cn}, web {cw}")
        for qn, qw in zip(n["nearest"], w["nearest"]):
            a, b = qn["nearest"], qw["nearest"]
            if (a is None) != (b is None) or (a is not None and not close(a, b)):
                faults.append(f"{name} nearest to {qn['point']}: native {a}, web {b}")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native", required=True)
    parser.add_argument("--web", required=True)
    parser.add_argument("--node", default="node")
    parser.add_argument("--levels", required=True)
    args = parser.parse_args()
    if not os.path.isfile(args.web):
        print(f"skipped: {args.web} is missing; run scripts/build-web first")
        return 77
    levels = sorted(glob.glob(os.path.join(args.levels, "level_*.json")))
    if not levels:
        sys.exit(f"no level_*.json in {args.levels}")
    native = run([args.native] + levels)
    web = run([args.node, args.web] + levels)
    if len(native) != len(web):
        sys.exit(f"native gave {len(native)} levels, web {len(web)}")
    faults = compare(native, web)
    paths = sum(len(level.get("paths", [])) for level in native)
    for fault in faults:
        print(fault)
    print(f"{len(levels)} levels, {paths} paths: {len(faults)} difference(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
