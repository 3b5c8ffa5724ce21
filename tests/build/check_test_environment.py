"""Every discovered GoogleTest case runs with the environment tests/CMakeLists.txt gives it: no sound
device (SDL_AUDIODRIVER=dummy) and no display (SDL_VIDEODRIVER=offscreen), and no property of a name
that is really a value (what a list value split apart by gtest_discover_tests leaves).

usage: check_test_environment.py CTEST TESTS_BINARY_DIR
"""
import json
import subprocess
import sys

WANTED = {"ENVIRONMENT": "SDL_AUDIODRIVER=dummy", "ENVIRONMENT_MODIFICATION": "SDL_VIDEODRIVER=set:offscreen"}


def main():
    ctest, tests_dir = sys.argv[1], sys.argv[2]
    listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=tests_dir, capture_output=True, text=True)
    if listing.returncode != 0:
        print(f"ctest --show-only failed: {listing.stderr.strip()}")
        return 1
    cases = [t for t in json.loads(listing.stdout)["tests"]
             if any(arg.startswith("--gtest_filter=") for arg in t.get("command", []))]
    failures = []
    for case in cases:
        properties = {p["name"]: p["value"] for p in case.get("properties", [])}
        for name, value in WANTED.items():
            values = properties.get(name, [])
            if value not in (values if isinstance(values, list) else [values]):
                failures.append(f"{case['name']}: {name} is {values!r}, wanted {value}")
        failures += [f"{case['name']}: a property named {name!r}" for name in properties if "=" in name]
    if not cases:
        failures.append("no GoogleTest cases were listed")
    for line in failures[:20]:
        print(line)
    if len(failures) > 20:
        print(f"... {len(failures) - 20} more")
    print(f"{len(cases)} cases checked, {len(failures)} faults")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
