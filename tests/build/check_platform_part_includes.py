"""The engine's parts see only themselves and the parts they use: through the include root a part is
compiled with, every header of an allowed part is found, and a header of any other part (one above it,
or one beside it such as motion for world) is not. The twin of check_layer_includes.py, one level in.

usage: check_platform_part_includes.py COMPILER LAYER_INCLUDE_DIR SOURCE_DIR PART=USED,USED... ...
"""
import glob
import os
import sys

from check_layer_includes import preprocess


def part_headers(source_dir, part):
    # Headers of the backends that need the window libraries or the browser are left out: their
    # libraries are not on the probe's include path.
    return [f"platform/{part}/{os.path.basename(h)}"
            for h in sorted(glob.glob(os.path.join(source_dir, "src", "platform", part, "*.h")))
            if not os.path.basename(h).startswith(("Sdl", "Web", "LocalStorage"))]


def main():
    compiler, include_dir, source_dir, rules = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    uses = {}
    for rule in rules:
        part, _, used = rule.partition("=")
        uses[part] = [u for u in used.split(",") if u]
    failures = []
    for part, allowed in uses.items():
        root = os.path.join(include_dir, f"platform-{part}")
        for other in uses:
            headers = part_headers(source_dir, other)
            if not headers:
                failures.append(f"the part {other} has no headers")
                continue
            if other == part or other in allowed:
                result = preprocess(compiler, root, headers)
                if result.returncode != 0:
                    failures.append(f"{part} cannot include the {other} headers:\n{result.stderr[-800:]}")
            else:
                result = preprocess(compiler, root, headers[:1])
                if result.returncode == 0:
                    failures.append(f"{part} can include {headers[0]}, a part it does not use")
                elif "No such file" not in result.stderr:
                    failures.append(f"{part} including {headers[0]} failed otherwise:\n{result.stderr[-800:]}")
                else:
                    print(f"{part} cannot include {headers[0]}: refused as it should be")
    # The order must be a chain of uses with no circle: a part never uses one that uses it.
    for part, allowed in uses.items():
        for used in allowed:
            if part in uses.get(used, []):
                failures.append(f"{part} and {used} use each other")
    for f in failures:
        print(f)
    print(f"{len(uses)} parts, {len(failures)} wrong")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
