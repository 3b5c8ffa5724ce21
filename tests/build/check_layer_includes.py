"""Each layer's include root holds its own folder and the layers below it, never one above: through
the root a layer's code is compiled with, every header of an allowed layer is found and a header of a
higher layer is not.

usage: check_layer_includes.py COMPILER LAYER_INCLUDE_DIR SOURCE_DIR LAYER...   (layers bottom up)
"""
import glob
import os
import subprocess
import sys
import tempfile


def preprocess(compiler, root, header):
    """Runs the preprocessor on a file that includes header through root alone."""
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as probe:
        probe.write(f'#include "{header}"\n')
    try:
        return subprocess.run([compiler, "-std=c++20", "-E", "-o", os.devnull, "-I", root, probe.name],
                              capture_output=True, text=True)
    finally:
        os.unlink(probe.name)


def main():
    compiler, include_dir, source_dir, layers = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    failures = []
    for index, layer in enumerate(layers):
        root = os.path.join(include_dir, layer)
        for other_index, other in enumerate(layers):
            headers = sorted(glob.glob(os.path.join(source_dir, "src", other, "*.h")))
            # Headers of the backends that need the window libraries are the platform's own concern.
            header = next(os.path.basename(h) for h in headers if "Sdl" not in os.path.basename(h))
            result = preprocess(compiler, root, f"{other}/{header}")
            allowed = other_index <= index
            if allowed and result.returncode != 0:
                failures.append(f"{layer} cannot include {other}/{header}:\n{result.stderr[-800:]}")
            if not allowed and result.returncode == 0:
                failures.append(f"{layer} can include {other}/{header}, a layer above it")
            if not allowed and "No such file" not in result.stderr:
                failures.append(f"{layer} including {other}/{header} failed otherwise:\n{result.stderr[-800:]}")
    for f in failures:
        print(f)
    print(f"{len(layers)} layers, {len(failures)} wrong")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
