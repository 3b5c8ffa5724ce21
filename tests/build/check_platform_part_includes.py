"""The engine's parts see only themselves and the parts they use: through the include root a part is
compiled with, every header of an allowed part is found, and a header of any other part (one above it,
or one beside it such as motion for world) is not. The twin of check_layer_includes.py, one level in.

With --commands COMPILE_COMMANDS_JSON, each refused include is also tried with the very command the
build compiles one of the part's own sources with (its flags and every include path it gets from the
parts it links): the build itself refuses it, not only the part's root.

usage: check_platform_part_includes.py [--commands JSON] COMPILER LAYER_INCLUDE_DIR SOURCE_DIR
                                       PART=USED,USED... ...
"""
import glob
import json
import os
import shlex
import subprocess
import sys
import tempfile

from check_layer_includes import preprocess


def part_command(commands, source_dir, part):
    """The build's compile command of one source of part, as a list, without its output and input."""
    folder = os.path.join(os.path.realpath(source_dir), "src", "platform", part) + os.sep
    for entry in commands:
        source = os.path.realpath(entry["file"])
        if not source.startswith(folder):
            continue
        words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        kept, skip = [], False
        for word in words:
            if skip:
                skip = False
            elif word in ("-o", "-MF", "-MT", "-MQ"):
                skip = True
            elif word in ("-c", "-MD", "-MMD") or os.path.realpath(os.path.join(entry["directory"], word)) == source:
                continue
            else:
                kept.append(word)
        return kept, entry["directory"]
    return None, None


def preprocess_with(command, directory, header):
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as probe:
        probe.write(f'#include "{header}"\n')
    try:
        return subprocess.run([*command, "-E", "-o", os.devnull, probe.name], cwd=directory,
                              capture_output=True, text=True)
    finally:
        os.unlink(probe.name)


def part_headers(source_dir, part):
    # Headers of the backends that need the window libraries or the browser are left out: their
    # libraries are not on the probe's include path.
    return [f"platform/{part}/{os.path.basename(h)}"
            for h in sorted(glob.glob(os.path.join(source_dir, "src", "platform", part, "*.h")))
            if not os.path.basename(h).startswith(("Sdl", "Web", "LocalStorage"))]


def main():
    args = sys.argv[1:]
    commands = []
    if args[:1] == ["--commands"]:
        with open(args[1]) as handle:
            commands = json.load(handle)
        args = args[2:]
    compiler, include_dir, source_dir, rules = args[0], args[1], args[2], args[3:]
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
                command, directory = part_command(commands, source_dir, part) if commands else (None, None)
                if command:
                    built = preprocess_with(command, directory, headers[0])
                    if built.returncode == 0:
                        failures.append(f"the build of {part} can include {headers[0]}")
                    elif "No such file" not in built.stderr:
                        failures.append(f"the build of {part} including {headers[0]} failed otherwise:\n"
                                        f"{built.stderr[-800:]}")
                    else:
                        print(f"  and so does the build's own command for {part}")
                    # The same command takes the part's own headers: the refusal is the include's.
                    own = preprocess_with(command, directory, part_headers(source_dir, part)[0])
                    if own.returncode != 0:
                        failures.append(f"the build's command for {part} fails on its own header:\n"
                                        f"{own.stderr[-800:]}")
                elif commands:
                    failures.append(f"no compile command for a source of {part}")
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
