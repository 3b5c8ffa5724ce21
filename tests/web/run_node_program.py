#!/usr/bin/env python3
"""Runs a program that scripts/build-web built for node: run_node_program.py NODE PROGRAM.js [ARGS...].
Exit status: the program's, or 77 (skipped) when the web build has not been made yet."""
import os
import subprocess
import sys

if len(sys.argv) < 3:
    sys.exit("usage: run_node_program.py NODE PROGRAM.js [ARGS...]")
if not os.path.isfile(sys.argv[2]):
    print(f"skipped: {sys.argv[2]} is missing; run scripts/build-web first")
    sys.exit(77)
sys.exit(subprocess.run(sys.argv[1:]).returncode)
