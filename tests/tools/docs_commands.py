"""Every `cellkeep ...` command in README.md and docs/*.md runs and exits as the text says.

usage: docs_commands.py BINARY SOURCE_DIR

A command is a code span or a code line that starts with `cellkeep` or `build/cellkeep`. One with
placeholders (FILE, DIR, N, [optional parts]) is a synopsis (a code line may go on in the indented
lines below it): the game's --help must list a form that starts as it does and names every option it
names. Any other runs, with no display, in an empty home: it must exit with the status
its line states ("exits 2", "exit status 1"), else 1 for the window (which says there is no display
to show it on), else 0.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile
import unittest

BINARY, ROOT = os.path.abspath(sys.argv[1]), sys.argv[2]
WINDOWLESS = ("--headless", "--check-data", "--help", "-h", "--version", "--screenshot", "--bench-frames")
PLACEHOLDER = re.compile(r"\[|\.\.\.|…|\b(FILE|DIR|NAME|N|S|WxH|A-B)\b")


def commands():
    """(file, line number, line text, command) for every command of the docs."""
    found = []
    for path in [os.path.join(ROOT, "README.md")] + sorted(glob.glob(os.path.join(ROOT, "docs", "*.md"))):
        fence = False
        going_on = False  # the line before was a command in a code block, which may go on
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                if line.startswith("```"):
                    fence = not fence
                    going_on = False
                    continue
                candidates = re.findall(r"`([^`]+)`", line)
                if fence or line.startswith("    "):
                    candidates.append(line.strip())
                if fence and going_on and line.startswith(" "):
                    where, first, start, text = found[-1]
                    found[-1] = (where, first, start, text + " " + line.strip())
                    continue
                going_on = False
                for text in candidates:
                    if re.match(r"(build/)?cellkeep( |$)", text):
                        found.append((os.path.relpath(path, ROOT), number, line, text))
                        going_on = fence
    return found


def usage_forms(help_text):
    """The forms of the command line --help lists, each as its text on one line."""
    forms = []
    for line in help_text.split("\n\n")[0].splitlines():
        stripped = line.strip()
        if stripped.startswith("usage: "):
            stripped = stripped[len("usage: "):]
        if stripped.startswith("cellkeep"):
            forms.append(stripped)
        elif forms:
            forms[-1] += " " + stripped
    return forms


def expected_status(line, arguments):
    said = re.search(r"exit(?:s| status)? (\d)", line)
    if said:
        return int(said.group(1))
    return 0 if any(a in WINDOWLESS for a in arguments) else 1


class DocsCommands(unittest.TestCase):
    def test_each_command_runs_as_its_text_says(self):
        help_text = subprocess.run([BINARY, "--help"], capture_output=True, text=True, timeout=60).stdout
        found = commands()
        self.assertTrue(found, "no commands found in the docs")
        forms = usage_forms(help_text)
        for where, number, line, command in found:
            arguments = command.split()[1:]
            with self.subTest(where=f"{where}:{number}", command=command):
                if PLACEHOLDER.search(command):
                    options = re.findall(r"--[a-z-]+", command)
                    lead = [a for a in arguments if a.startswith("--")][:2]
                    # A form that ends in "[run options]" takes the options of a run as well.
                    matching = [f for f in forms if f.split()[1:1 + len(lead)] == lead
                                and all(o in re.findall(r"--[a-z-]+", f)
                                        or ("run options" in f and o in help_text) for o in options)]
                    if not lead or not any(f.split()[1:len(lead) + 1] == lead for f in forms):
                        # A form the usage lists only in part (the window's own options): each is known.
                        for option in options:
                            self.assertIn(option, help_text, f"{where}:{number}: {option} is not in --help")
                    else:
                        self.assertTrue(matching, f"{where}:{number}: --help lists no form with all of "
                                        f"{options}:\n" + "\n".join(forms))
                    continue
                with tempfile.TemporaryDirectory() as home:
                    env = {k: v for k, v in os.environ.items()
                           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_DATA_HOME")}
                    env.update(HOME=home, SDL_AUDIODRIVER="dummy", ASAN_OPTIONS="detect_leaks=0")
                    run = subprocess.run([BINARY] + arguments, capture_output=True, text=True, timeout=120,
                                         env=env, cwd=home)
                want = expected_status(line, arguments)
                self.assertEqual(run.returncode, want,
                                 f"{where}:{number}: {command} exited {run.returncode}, the text says {want}\n"
                                 + (run.stdout + run.stderr)[-1000:])
                if want == 1 and not any(a in WINDOWLESS for a in arguments):
                    self.assertIn("no display to show the window on", run.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
