"""The project's scripts run as a new user runs them: their messages and exit status.

usage: test_scripts.py SOURCE_DIR [NODE]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
NODE = sys.argv[2] if len(sys.argv) > 2 and os.access(sys.argv[2], os.X_OK) else shutil.which("node")


def run(command, env=None, cwd=None):
    return subprocess.run(command, env=env, cwd=cwd, capture_output=True, text=True, timeout=120)


@unittest.skipUnless(shutil.which("apt-get"), "no apt-get here")
class AptMirror(unittest.TestCase):
    """scripts/apt-mirror reads the archive from what apt reads, in either sources format."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        for sub in ("parts", "lists/partial"):
            os.makedirs(os.path.join(self.dir, sub))
        self.keyring = os.path.join(self.dir, "archive.gpg")
        open(self.keyring, "w").close()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def mirror(self, one_line=None, deb822=None):
        """Runs the script against an apt configuration holding only the given sources."""
        source_list = os.path.join(self.dir, "sources.list")
        with open(source_list, "w") as f:
            f.write(one_line or "")
        if deb822:
            with open(os.path.join(self.dir, "parts", "mirror.sources"), "w") as f:
                f.write(deb822)
        config = os.path.join(self.dir, "apt.conf")
        with open(config, "w") as f:
            f.write(f'Dir::Etc::SourceList "{source_list}";\n'
                    f'Dir::Etc::SourceParts "{self.dir}/parts";\n'
                    f'Dir::State::Lists "{self.dir}/lists";\n')
        env = dict(os.environ, APT_CONFIG=config)
        return run([os.path.join(ROOT, "scripts", "apt-mirror"), "libsdl2-dev"], env=env)

    def suite(self):
        # The suite the script settles on without package lists: the system's codename.
        with open("/etc/os-release") as f:
            fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        return (fields.get("UBUNTU_CODENAME") or fields.get("VERSION_CODENAME", "")).strip('"')

    def test_one_line_and_deb822_sources_give_the_archive_and_its_keyring(self):
        suite = self.suite()
        if not suite:
            self.skipTest("no codename in /etc/os-release")
        cases = [
            ("one-line", {"one_line": f"# a comment\ndeb-src http://src.invalid/d {suite} main\n"
                                      f"deb [arch=amd64 signed-by={self.keyring}] http://one.invalid/d {suite} main contrib\n"}),
            ("deb822", {"deb822": f"Types: deb\nURIs: http://other.invalid/x\nSuites: {suite}-other\nComponents: main\n\n"
                                  f"# the second stanza\nTypes: deb\nURIs: http://two.invalid/d\nSuites: {suite}\n"
                                  f"Components: main\nSigned-By: {self.keyring}\n"}),
        ]
        expected = {"one-line": "http://one.invalid/d/", "deb822": "http://two.invalid/d/"}
        for name, sources in cases:
            with self.subTest(name):
                r = self.mirror(**sources)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stdout.split(), [expected[name], suite, self.keyring])

    def test_an_entry_without_a_keyring_leaves_it_to_apt(self):
        suite = self.suite()
        if not suite:
            self.skipTest("no codename in /etc/os-release")
        r = self.mirror(one_line=f"deb http://plain.invalid/d {suite} main\n")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.split(), ["http://plain.invalid/d/", suite, "-"])

    def test_no_archive_for_the_suite_says_what_to_add(self):
        r = self.mirror(one_line="deb http://old.invalid/d ancient main\n")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, "")
        self.assertIn("apt has no archive for the suite", r.stderr)
        self.assertIn("(it has: ancient )", r.stderr)
        self.assertEqual(r.stderr.count("\n"), 1, r.stderr)


@unittest.skipUnless(shutil.which("clang-format") and shutil.which("git"), "no clang-format or git here")
class CheckFormat(unittest.TestCase):
    """scripts/check-format passes a formatted tree and names each file that is not."""

    def test_names_the_unformatted_files_and_exits_1(self):
        with tempfile.TemporaryDirectory() as folder:
            os.makedirs(os.path.join(folder, "scripts"))
            shutil.copy(os.path.join(ROOT, "scripts", "check-format"), os.path.join(folder, "scripts"))
            shutil.copy(os.path.join(ROOT, ".clang-format"), folder)
            with open(os.path.join(folder, "Good.cpp"), "w") as f:
                f.write("int Good() { return 1; }\n")
            run(["clang-format", "-i", "Good.cpp"], cwd=folder)  # in the project's style, whatever it is
            run(["git", "init", "-q"], cwd=folder)
            run(["git", "add", "."], cwd=folder)
            script = os.path.join(folder, "scripts", "check-format")
            r = run([script])
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout, "check-format: 1 files formatted\n")
            with open(os.path.join(folder, "Bad.h"), "w") as f:
                f.write("int   Bad( ){return 2;}\n")
            run(["git", "add", "Bad.h"], cwd=folder)
            r = run([script])
            self.assertEqual(r.returncode, 1)
            self.assertIn("1 file(s) not formatted", r.stderr)
            self.assertIn("    Bad.h\n", r.stderr)
            self.assertNotIn("Good.cpp", r.stderr)


class Fuzz(unittest.TestCase):
    """scripts/fuzz tells a typo and a missing argument from a target that is not built."""

    def test_usage_typo_and_skip(self):
        script = os.path.join(ROOT, "scripts", "fuzz")
        bare = run([script])
        self.assertEqual(bare.returncode, 2)
        self.assertEqual(bare.stderr, "usage: scripts/fuzz asset_loader|data_check|scenario [seconds] [libFuzzer options...]\n")
        typo = run([script, "nope"])
        self.assertEqual(typo.returncode, 2)
        self.assertTrue(typo.stderr.startswith("fuzz: no target 'nope' (there are: asset_loader, data_check, scenario)\n"),
                        typo.stderr)
        seconds = run([script, "scenario", "ten"])
        self.assertEqual(seconds.returncode, 2)
        self.assertIn("seconds must be a whole number, not 'ten'", seconds.stderr)
        with tempfile.TemporaryDirectory() as empty:
            unbuilt = run([script, "scenario", "1"], env=dict(os.environ, CELLKEEP_FUZZ_BUILD_DIR=empty))
            self.assertEqual(unbuilt.returncode, 77, unbuilt.stdout + unbuilt.stderr)
            self.assertIn("is not built", unbuilt.stdout)

    def test_a_finding_fails_and_never_reads_as_a_skip(self):
        # A stand-in target that exits as libFuzzer does on a finding unless told otherwise (77, the
        # status ctest reads as "skipped") and prints the options it was given.
        script = os.path.join(ROOT, "scripts", "fuzz")
        with tempfile.TemporaryDirectory() as build:
            os.makedirs(os.path.join(build, "fuzz"))
            target = os.path.join(build, "fuzz", "fuzz_scenario")
            with open(target, "w") as f:
                f.write("#!/bin/sh\necho \"$@\"\nfor a in \"$@\"; do case $a in -error_exitcode=*) "
                        "exit ${a#-error_exitcode=};; esac; done\nexit 77\n")
            os.chmod(target, 0o755)
            found = run([script, "scenario", "1"], env=dict(os.environ, CELLKEEP_FUZZ_BUILD_DIR=build))
            self.assertEqual(found.returncode, 1, found.stdout + found.stderr)
            self.assertIn("-max_total_time=1", found.stdout)
            # It says where the finding is, and keeps that folder.
            kept = re.search(r"are in (\S+)\n", found.stderr)
            self.assertTrue(kept, found.stderr)
            self.assertTrue(os.path.isdir(kept.group(1)))
            shutil.rmtree(kept.group(1))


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
