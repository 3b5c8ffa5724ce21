#!/usr/bin/env python3
"""Rewrites full tower and enemy templates as short files that build on a base.

Input: the full templates (every object, component and field written out), as they were before they
were split or as someone restores them to change them:
  assets/templates/towers/<type>_<tier>.json   one file per tower type and tier
  assets/templates/enemies/<kind>.json         one file per enemy kind
Output:
  assets/templates/towers/<type>_1.json        the type's first tier, in full: the type's base
  assets/templates/towers/<type>_<n>.json      {"base": "towers/<type>_<n-1>", "name", "overrides"}
  assets/templates/enemies/bases/enemy.json    what the enemy kinds share
  assets/templates/enemies/<kind>.json         {"base": "enemies/bases/enemy", "name", "overrides"}

A tier builds on the tier below it: it overrides the values that change, and appends the components
(another tier mark) the lower tier lacks. The enemies' base holds the objects, components and fields
that every kind has, each field with the value at least two kinds share (the commonest; a field that
every kind gives differently is left to the kinds). The engine loads every short file to the same
object tree as the full one.

Fields the game always replaces when an object is made are dropped (DROPPED below).

To change the content later: edit the files directly. To split again from full templates (for example
after restoring them from an older commit), run this tool; it refuses files that already build on a
base. It prints the line count of each folder.

Usage: tools/split_templates.py [--assets DIR]

Sections: comparing records, building the overrides, writing the short files, splitting a folder,
the command line.
"""
import argparse
import json
import os
import re
import sys
from collections import Counter

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (template group, component type, field): values the code replaces on every object it makes.
# An enemy's agent speed is set from its unit stats when the enemy is created (EnemyUnit::OnCreate).
DROPPED = {("enemies", "NavAgent", "Speed")}

TRANSFORM_KEYS = ("shown", "position", "rotation", "scale")
REFERENCE_KEYS = ("object", "asset", "template")
WIDTH = 110


class SplitError(Exception):
    pass


# --- Comparing records ---

def is_reference(value):
    return isinstance(value, dict) and len(value) == 1 and next(iter(value)) in REFERENCE_KEYS


def is_record(value):
    return isinstance(value, dict) and not is_reference(value)


def canonical(value):
    return json.dumps(value, sort_keys=True)


def shared(values):
    """The value most of the files give (the first file's on a tie), or None when no two files share
    one: then every file gives its own and the base leaves the field out."""
    counts = Counter(canonical(v) for v in values)
    best = max(counts.values())
    if best < 2 and len(values) > 1:
        return None
    for v in values:
        if counts[canonical(v)] == best:
            return v
    raise AssertionError


def common_fields(records, where):
    """Fields every record has, each with its commonest value; records are merged field by field."""
    keys = [k for k in records[0] if all(k in r for r in records)]
    out = {}
    for k in keys:
        values = [r[k] for r in records]
        if all(is_record(v) for v in values):
            out[k] = common_fields(values, where + "." + k)
        elif any(is_record(v) for v in values):
            raise SplitError(f"{where}.{k}: a record in some files, a value in others")
        else:
            value = shared(values)
            if value is not None:
                out[k] = value
    return out


def field_changes(record, base):
    """What record sets differently from base: changed and added fields, nested records partially."""
    out = {}
    for k, v in record.items():
        if k not in base:
            out[k] = v
        elif is_record(v) and is_record(base[k]):
            inner = field_changes(v, base[k])
            if inner:
                out[k] = inner
        elif canonical(v) != canonical(base[k]):
            out[k] = v
    return out


def common_tree(nodes, where):
    """The object tree every node shares: children by name and components by type, in order."""
    base = {}
    for k in TRANSFORM_KEYS:
        if all(k in n for n in nodes):
            value = shared([n[k] for n in nodes])
            if value is not None:
                base[k] = value
    lists = [n.get("components", []) for n in nodes]
    components = []
    for i in range(min(len(c) for c in lists)):
        types = {c[i]["type"] for c in lists}
        if len(types) != 1:
            break
        components.append(common_fields([c[i] for c in lists], f"{where} components[{i}]"))
    if components:
        base["components"] = components
    kids = [n.get("children", []) for n in nodes]
    children = []
    for i in range(min(len(k) for k in kids)):
        names = {k[i].get("name") for k in kids}
        if len(names) != 1:
            break
        child = common_tree([k[i] for k in kids], where + "/" + str(kids[0][i].get("name")))
        child = {"name": kids[0][i]["name"], **child}
        children.append(child)
    if children:
        base["children"] = children
    return base


def check_plain(node, where):
    for key in ("instance", "base", "overrides"):
        if key in node:
            raise SplitError(f"{where}: has \"{key}\"; this tool splits full templates only (restore "
                             "the full files first, for example with git checkout <commit> -- <files>)")
    names = set()
    for child in node.get("children", []):
        if "name" not in child or child["name"] in names:
            raise SplitError(f"{where}: a child without a name of its own cannot be overridden by path")
        names.add(child["name"])
        check_plain(child, where + "/" + child["name"])


# --- Building the overrides ---

def overrides(node, base, path, out):
    """Fills out (path -> override) with what node changes from base, in tree order."""
    change = {}
    for k in TRANSFORM_KEYS:
        if k in node and (k not in base or canonical(node[k]) != canonical(base[k])):
            change[k] = node[k]
    mine = node.get("components", [])
    theirs = base.get("components", [])
    edits = {}
    seen = Counter()
    for i, component in enumerate(mine):
        t = component["type"]
        key = t if seen[t] == 0 else f"{t}[{seen[t]}]"
        seen[t] += 1
        if i >= len(theirs):
            change.setdefault("addComponents", []).append(component)
            continue
        fields = field_changes(component, theirs[i])
        fields.pop("type", None)
        if fields:
            edits[key] = fields
    if edits:
        # Placed before the additions, as the loader applies them.
        added = change.pop("addComponents", None)
        change["components"] = edits
        if added:
            change["addComponents"] = added
    out[path] = change
    base_children = base.get("children", [])
    for i, child in enumerate(node.get("children", [])):
        if i < len(base_children):
            overrides(child, base_children[i], (path + "/" if path else "") + child["name"], out)
        else:
            out[path].setdefault("addChildren", []).append(child)
    if not out[path]:
        del out[path]


def drop_fields(node, group):
    for component in node.get("components", []):
        for g, t, f in DROPPED:
            if g == group and component.get("type") == t:
                component.pop(f, None)
    for child in node.get("children", []):
        drop_fields(child, group)


# --- Writing the short files ---

def render(value, indent=0, prefix=""):
    """JSON with a value on one line wherever it fits in WIDTH columns."""
    flat = json.dumps(value, ensure_ascii=False)
    if len(" " * indent + prefix + flat) <= WIDTH or not isinstance(value, (dict, list)) or not value:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        items = []
        for k, v in value.items():
            key = json.dumps(k, ensure_ascii=False) + ": "
            items.append(pad + key + render(v, indent + 2, key))
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + render(v, indent + 2) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def write(path, value):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(render(value) + "\n")


def short_file(group, base, node, base_tree):
    changes = {}
    overrides(node, base_tree, "", changes)
    short = {"base": f"{group}/{base}", "name": node["name"]}
    if changes:
        short["overrides"] = changes
    return short


# --- Splitting a folder ---

def prepare(folder, group, files):
    for name, node in files.items():
        check_plain(node, f"{folder}/{name}.json")
        drop_fields(node, group)


def split_around_base(folder, group, files, base_name, base_root_name):
    """Splits full templates (name -> JSON) around one base made of what they share."""
    prepare(folder, group, files)
    base = {"name": base_root_name, **common_tree(list(files.values()), base_name)}
    out = {base_name: base}
    for name, node in files.items():
        out[name] = short_file(group, base_name, node, base)
    return out


def split_tiers(folder, group, files):
    """Splits one tower type's tiers (name -> JSON, lowest first): each builds on the tier below it."""
    prepare(folder, group, files)
    out = {}
    below = None
    for name, node in files.items():
        if below is None:
            out[name] = node
        else:
            out[name] = short_file(group, below[0], node, below[1])
        below = (name, node)
    return out


# --- The command line ---

def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, json.JSONDecodeError) as e:
        raise SplitError(f"{path}: {e}")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--assets", default=os.path.join(ROOT, "assets"))
    args = parser.parse_args(argv)
    templates = os.path.join(args.assets, "templates")
    written = {}
    try:
        towers = os.path.join(templates, "towers")
        by_type = {}
        for entry in sorted(os.listdir(towers)):
            m = re.fullmatch(r"([a-z]+)_(\d+)\.json", entry)
            if m:
                by_type.setdefault(m.group(1), {})[entry[:-5]] = load(os.path.join(towers, entry))
        if not by_type:
            raise SplitError(f"{towers}: no tower templates <type>_<tier>.json")
        for tower_type, files in by_type.items():
            files = dict(sorted(files.items(), key=lambda kv: int(kv[0].rsplit("_", 1)[1])))
            for name, value in split_tiers(towers, "towers", files).items():
                written[os.path.join(towers, name + ".json")] = value
        enemies = os.path.join(templates, "enemies")
        kinds = {e[:-5]: load(os.path.join(enemies, e)) for e in sorted(os.listdir(enemies))
                 if e.endswith(".json")}
        if not kinds:
            raise SplitError(f"{enemies}: no enemy templates")
        for name, value in split_around_base(enemies, "enemies", kinds, "bases/enemy", "Enemy").items():
            written[os.path.join(enemies, name + ".json")] = value
    except SplitError as e:
        print(f"split_templates: {e}", file=sys.stderr)
        return 2
    for path, value in written.items():
        write(path, value)
    for folder in ("towers", "enemies"):
        lines = 0
        for dirpath, _, names in os.walk(os.path.join(templates, folder)):
            for n in names:
                if n.endswith(".json"):
                    with open(os.path.join(dirpath, n), encoding="utf-8") as f:
                        lines += sum(1 for _ in f)
        print(f"templates/{folder}: {lines} lines")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
