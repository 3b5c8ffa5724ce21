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


def preprocess(compiler, root, headers):
    """Runs the preprocessor on a file that includes the headers through root alone."""
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as probe:
        probe.writelines(f'#include "{header}"\n' for header in headers)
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
            # Headers of the backends that need the window libraries are the platform's own concern.
            # The engine's headers sit in its part folders (platform/core/Scene.h).
            folder = os.path.join(source_dir, "src", other)
            headers = [f"{other}/{os.path.relpath(h, folder)}"
                       for h in sorted(glob.glob(os.path.join(folder, "**", "*.h"), recursive=True))
                       if not os.path.basename(h).startswith(("Sdl", "Web", "LocalStorage"))]
            if other_index <= index:
                # Every header of a layer at or below is found.
                result = preprocess(compiler, root, headers)
                if result.returncode != 0:
                    failures.append(f"{layer} cannot include the {other} headers:\n{result.stderr[-800:]}")
            else:
                # A header of a layer above is not.
                result = preprocess(compiler, root, headers[:1])
                if result.returncode == 0:
                    failures.append(f"{layer} can include {headers[0]}, a layer above it")
                elif "No such file" not in result.stderr:
                    failures.append(f"{layer} including {headers[0]} failed otherwise:\n{result.stderr[-800:]}")
    for f in failures:
        print(f)
    print(f"{len(layers)} layers, {len(failures)} wrong")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
