"""The project's scripts run as a new user runs them: their messages and exit status.

usage: test_scripts.py SOURCE_DIR [NODE]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
NODE = sys.argv[2] if len(sys.argv) > 2 and os.access(sys.argv[2], os.X_OK) else shutil.which("node")


def run(command, env=None, cwd=None):
    return subprocess.run(command, env=env, cwd=cwd, capture_output=True, text=True, timeout=120)


@unittest.skipUnless(NODE, "no node here")
class BrowserTestWithoutItsModules(unittest.TestCase):
    """A web build without tests/web's node modules: the browser test skips in a plain ctest run and
    fails only when the test command requires it."""

    def test_skips_with_a_reason_unless_required(self):
        with tempfile.TemporaryDirectory() as folder:
            # A copy of the test with no node_modules beside it or above it, and a stand-in build.
            script = os.path.join(folder, "play_level_one.mjs")
            shutil.copy(os.path.join(ROOT, "tests", "web", "play_level_one.mjs"), script)
            dist = os.path.join(folder, "dist")
            os.makedirs(dist)
            open(os.path.join(dist, "cellkeep.html"), "w").close()
            env = {k: v for k, v in os.environ.items() if k not in ("CELLKEEP_REQUIRE_WEB", "NODE_PATH")}
            r = run([NODE, script, dist], env=env, cwd=folder)
            self.assertEqual(r.returncode, 77, r.stdout + r.stderr)
            self.assertEqual(r.stdout.strip(),
                             "browser test: skipped, the test's node modules are not installed (run npm ci in tests/web)")
            required = run([NODE, script, dist], env=dict(env, CELLKEEP_REQUIRE_WEB="1"), cwd=folder)
            self.assertEqual(required.returncode, 1)
            self.assertIn("node modules are not installed", required.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
