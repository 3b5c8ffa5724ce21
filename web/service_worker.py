#!/usr/bin/env python3
"""Writes DIST/sw.js, the service worker of the build in DIST, from web/service-worker.js: its cache is
named for the content of every other file in DIST (a digest of their names and bytes) and the folder it
is served from, and it precaches all of them.

usage: service_worker.py DIST     prints the build's name (the cache's, without the folder)
"""
import hashlib
import json
import pathlib
import sys

WORKER = 'sw.js'
TEMPLATE = pathlib.Path(__file__).resolve().parent / 'service-worker.js'


def build_files(dist):
    return sorted(p.name for p in pathlib.Path(dist).iterdir() if p.is_file() and p.name != WORKER)


def cache_name(dist, files):
    digest = hashlib.sha256()
    for name in files:
        digest.update(name.encode('utf-8') + b'\0')
        digest.update(hashlib.sha256((pathlib.Path(dist) / name).read_bytes()).digest())
    return 'cellkeep-' + digest.hexdigest()[:20]


def main(argv):
    if len(argv) != 2 or not pathlib.Path(argv[1]).is_dir():
        print(__doc__.strip(), file=sys.stderr)
        return 2
    dist = pathlib.Path(argv[1])
    files = build_files(dist)
    name = cache_name(dist, files)
    text = TEMPLATE.read_text(encoding='utf-8')
    text = text.replace("'@BUILD@'", json.dumps(name)).replace('@FILES@', json.dumps(files))
    (dist / WORKER).write_text(text, encoding='utf-8')
    print(name)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
