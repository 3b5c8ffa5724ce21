#!/usr/bin/env python3
"""Writes the look of the tower templates (assets/templates/towers/*_{1,2,3}.json): the meshes of each
tower's Body, TierMarks and Head, per type and tier. Everything else in the files (the attack, its
numbers, the head's and fire place's positions, which the rules use) is kept as it is.

Every part casts a shadow: the renderer takes a mesh that casts none for ground that shadows lie on.
Each type has a body of its own and a head that turns (and recoils, see TowerLook); a higher tier
stands taller and wider and gains parts: more barrels, bulbs, coils or rings, and gold bands (one at
tier 2, two at tier 3, with a crown at tier 3) besides the tier pips on the plinth.

The head object sits at a fixed height (0.45, 0.5, 0.55 for tiers 1-3); its meshes are offset up to
stand on the body's top. A tier's template is its lower tier's plus overrides, so a tier lists at
least as many meshes per object as the tier below (the first ones override, the rest are added).

Run from the project root: tools/make_tower_models.py (--check: exit 1 if the files would change).
"""
import json
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TOWERS = ROOT / "assets" / "templates" / "towers"

PLINTH = "#3f434b"
STEEL = "#2b3038"
GOLD = "#ffd54a"
HEAD_Y = {1: 0.45, 2: 0.5, 3: 0.55}
HEIGHT = {1: 1.0, 2: 1.3, 3: 1.6}  # body height factor
WIDTH = {1: 0.95, 2: 1.1, 3: 1.25}  # body width factor
PLINTH_TOP = 0.2


# The type's glyph: a white sign on a dark round badge at the front right corner of the cell, just over
# the plinth's corner, where it reads on every ground and hides no part of the tower (the tier pips
# have the plinth's front middle; a tower in the row in front stands clear of it). In the plinth's
# frame, from its top centre.
GLYPH_OFFSET = [0.56, 0.06, -0.56]
GLYPH_SIZE = 0.3
GLYPH_BACKING = "#1d2740e6"
GLYPHS = {"red": "triangle", "green": "drop", "dark": "diamond", "blue": "snowflake", "white": "bolt"}


def mesh(kind, scale, offset, color, rotation=None, emission=0.0, shadow=True, glyph=None):
    m = {
        "type": "MeshRenderer",
        "Mesh": kind,
        "Scale": [round(v, 3) for v in scale],
        "Offset": [round(v, 3) for v in offset],
        "Rotation": rotation or [0, 0, 0],
        "Color": color,
        "Emission": emission,
        "CastShadow": shadow,
        "Glyph": glyph,
    }
    if glyph:
        m["GlyphColor"] = "#ffffff"
        m["GlyphSize"] = GLYPH_SIZE
        m["GlyphOffset"] = GLYPH_OFFSET
        m["GlyphBacking"] = GLYPH_BACKING
    return m


def plinth(type_name):
    return mesh("Box", [0.9, 0.2, 0.9], [0, 0.1, 0], PLINTH, glyph=GLYPHS[type_name])


def pips(tier):
    """The tier pips on the plinth's front, and the gold bands and crown around the body."""
    xs = {1: [0.0], 2: [-0.13, 0.13], 3: [-0.24, 0.0, 0.24]}[tier]
    # No shadow: their own small blobs would dot the cell in front.
    return [mesh("Box", [0.16, 0.16, 0.16], [x, 0.22, -0.46], GOLD, emission=0.4, shadow=False) for x in xs]


def bands(tier, radius, ys):
    """Gold rings around the body at the heights ys (as many as the tier asks for)."""
    out = []
    for y in ys[: tier - 1]:
        out.append(mesh("Torus", [radius, 0.5, radius], [0, y, 0], GOLD, emission=0.25))
    return out


def crown(tier, y, radius):
    if tier < 3:
        return []
    spikes = []
    for x, z in [(radius, 0), (-radius, 0), (0, radius), (0, -radius)]:
        spikes.append(mesh("Cone", [0.12, 0.22, 0.12], [x, y + 0.1, z], GOLD, emission=0.3))
    return spikes


def red(t):
    k, w = HEIGHT[t], WIDTH[t]
    h = 0.55 * k
    top = PLINTH_TOP + h
    body = [
        plinth("red"),
        mesh("Cylinder", [0.5 * w, h, 0.5 * w], [0, PLINTH_TOP + h / 2, 0], "#b5312a"),
        mesh("Torus", [0.78 * w, 0.6, 0.78 * w], [0, top - 0.02, 0], "#8e241f"),
    ]
    hy = top + 0.14 - HEAD_Y[t]
    head = [mesh("Box", [0.42 * w, 0.26, 0.46 * w], [0, hy, 0], "#c23a31")]
    xs = {1: [0.0], 2: [-0.1, 0.1], 3: [-0.15, 0.0, 0.15]}[t]
    for x in xs:
        head.append(mesh("Cylinder", [0.12, 0.5 + 0.06 * t, 0.12], [x, hy, 0.4 + 0.03 * t], STEEL, rotation=[90, 0, 0]))
    if t == 3:
        head.append(mesh("Box", [0.5, 0.08, 0.1], [0, hy, 0.74], GOLD, emission=0.3))
    marks = pips(t) + bands(t, 0.62 * w, [PLINTH_TOP + 0.3 * h, PLINTH_TOP + 0.62 * h]) + crown(t, top, 0.36 * w)
    return body, marks, head


def green(t):
    k, w = HEIGHT[t], WIDTH[t]
    r = 0.64 * w
    cy = PLINTH_TOP + 0.06 + r * k / 2
    top = cy + r * k / 2
    body = [
        plinth("green"),
        mesh("Sphere", [r, r * k, r], [0, cy, 0], "#2e7d32"),
        mesh("Cylinder", [0.3, 0.16, 0.3], [0, PLINTH_TOP + 0.04, 0], "#235f26"),
        mesh("Cylinder", [0.24, 0.14, 0.24], [0, top, 0], "#235f26"),
    ]
    hy = top + 0.16 - HEAD_Y[t]
    head = [
        mesh("Sphere", [0.3, 0.3, 0.3], [0, hy, 0], "#8fe36a", emission=0.45),
        mesh("Cone", [0.2, 0.36, 0.2], [0, hy, 0.3], "#235f26", rotation=[90, 0, 0]),
    ]
    for x in {1: [], 2: [0.2], 3: [-0.2, 0.2]}[t]:
        head.append(mesh("Sphere", [0.18, 0.18, 0.18], [x, hy - 0.05, -0.1], "#b5f08f", emission=0.5))
    marks = pips(t) + bands(t, 0.7 * r + 0.05, [cy, cy + 0.22 * k]) + crown(t, top - 0.05, 0.3 * w)
    return body, marks, head


def dark(t):
    k, w = HEIGHT[t], WIDTH[t]
    h = 0.42 * k
    top = PLINTH_TOP + h
    body = [
        plinth("dark"),
        mesh("HexPrism", [0.86 * w, h, 0.86 * w], [0, PLINTH_TOP + h / 2, 0], "#555b66"),
        mesh("HexPrism", [0.66 * w, 0.08, 0.66 * w], [0, top + 0.04, 0], "#6b7280"),
    ]
    hy = top + 0.16 - HEAD_Y[t]
    head = [mesh("Sphere", [0.42 * w, 0.34, 0.42 * w], [0, hy, 0], "#6b7280")]
    xs = {1: [0.0], 2: [0.0], 3: [-0.14, 0.14]}[t]
    bore = {1: 0.26, 2: 0.32, 3: 0.26}[t]
    for x in xs:
        # A mortar's tube, tipped up toward the front.
        head.append(mesh("Cylinder", [bore, 0.46, bore], [x, hy + 0.14, 0.16], "#3a3f48", rotation=[50, 0, 0]))
        head.append(mesh("Torus", [bore * 1.25, 0.5, bore * 1.25], [x, hy + 0.28, 0.33], "#2b3038", rotation=[50, 0, 0]))
    marks = pips(t) + bands(t, 0.58 * w, [PLINTH_TOP + 0.35 * h, PLINTH_TOP + 0.75 * h]) + crown(t, top, 0.38 * w)
    return body, marks, head


def blue(t):
    k, w = HEIGHT[t], WIDTH[t]
    h = (0.66 if t < 3 else 0.72) * k
    top = PLINTH_TOP + h
    body = [
        plinth("blue"),
        mesh("Cylinder", [0.3 * w, h, 0.3 * w], [0, PLINTH_TOP + h / 2, 0], "#2f64c8"),
    ]
    coils = t + 1
    for i in range(coils):
        y = PLINTH_TOP + h * (i + 0.6) / (coils + 0.2)
        r = (0.8 - 0.1 * i / max(coils - 1, 1)) * w
        body.append(mesh("Torus", [r, 0.62, r], [0, y, 0], "#3b78e0"))
    hy = top + 0.2 - HEAD_Y[t]
    head = [
        mesh("Octahedron", [0.3, 0.46, 0.3], [0, hy, 0], "#bfe6ff", emission=0.45),
        mesh("Cylinder", [0.1, 0.34, 0.1], [0, hy - 0.02, 0.26], "#9fd0ff", rotation=[90, 0, 0], emission=0.3),
    ]
    for x in {1: [], 2: [], 3: [-0.34, 0.34]}[t]:
        head.append(mesh("Octahedron", [0.14, 0.24, 0.14], [x, hy - 0.06, -0.04], "#dff3ff", emission=0.5))
    marks = pips(t) + bands(t, 0.5 * w, [PLINTH_TOP + 0.08, top - 0.04]) + crown(t, top, 0.24 * w)
    return body, marks, head


def white(t):
    k, w = HEIGHT[t], WIDTH[t]
    h = 0.7 * k
    top = PLINTH_TOP + h
    body = [
        plinth("white"),
        mesh("Cone", [0.72 * w, h, 0.72 * w], [0, PLINTH_TOP + h / 2, 0], "#eeeeee"),
        mesh("Cylinder", [0.16, 0.16, 0.16], [0, top - 0.04, 0], "#5d6577"),
    ]
    for i in range(t):
        y = PLINTH_TOP + h * (0.25 + 0.22 * i)
        r = 0.72 * w * (1.0 - (0.25 + 0.22 * i)) + 0.12
        body.append(mesh("Torus", [r, 0.4, r], [0, y, 0], "#5d6577"))
    orb = 0.28 + 0.04 * t
    hy = top + orb / 2 + 0.02 - HEAD_Y[t]
    head = [
        mesh("Sphere", [orb, orb, orb], [0, hy, 0], "#a9c8ff", emission=0.7),
        mesh("Torus", [orb * 1.5, 0.5, orb * 1.5], [0, hy, 0], "#4a5573", rotation=[70, 0, 0]),
    ]
    if t >= 2:
        head.append(mesh("Torus", [orb * 1.8, 0.4, orb * 1.8], [0, hy, 0], "#4a5573", rotation=[-40, 0, 0]))
    marks = pips(t) + bands(t, 0.5 * w, [PLINTH_TOP + 0.1, PLINTH_TOP + 0.4 * h]) + crown(t, PLINTH_TOP + 0.02, 0.4)
    return body, marks, head


TYPES = {"red": red, "green": green, "dark": dark, "blue": blue, "white": white}


def children_of(template):
    return {c["name"]: c for c in template.get("children", [])}


def compact(text):
    # Short number lists on one line, as the other templates have them.
    return re.sub(
        r"\[\s*(-?[\d.]+),\s*(-?[\d.]+),\s*(-?[\d.]+)\s*\]", lambda m: "[" + ", ".join(m.groups()) + "]", text
    )


def build(type_name, tier, previous):
    body, marks, head = TYPES[type_name](tier)
    path = TOWERS / f"{type_name}_{tier}.json"
    template = json.loads(path.read_text())
    parts = {"Body": body, "TierMarks": marks, "Head": head}
    if tier == 1:
        kids = children_of(template)
        for name, meshes in parts.items():
            others = [c for c in kids[name].get("components", []) if c["type"] != "MeshRenderer"]
            kids[name]["components"] = meshes + others
            kids[name].pop("scale", None)
        components = template["components"]
        if not any(c["type"] == "TowerLook" for c in components):
            components.append({"type": "TowerLook", "head": {"object": "Head"}})
    else:
        overrides = template["overrides"]
        for name, meshes in parts.items():
            before = previous[name]
            if len(meshes) < len(before):
                raise SystemExit(f"{type_name} tier {tier}: {name} has fewer meshes than tier {tier - 1}")
            node = overrides.setdefault(name, {})
            node.pop("scale", None)
            edits = {}
            for i in range(len(before)):
                fields = {k: v for k, v in meshes[i].items() if k != "type"}
                if not fields.get("Glyph"):
                    fields["Glyph"] = None
                edits["MeshRenderer" if i == 0 else f"MeshRenderer[{i}]"] = fields
            node["components"] = edits
            if len(meshes) > len(before):
                node["addComponents"] = meshes[len(before):]
            else:
                node.pop("addComponents", None)
    return path, compact(json.dumps(template, indent=2)) + "\n", parts


def main():
    check = "--check" in sys.argv
    stale = []
    for type_name in TYPES:
        previous = None
        for tier in (1, 2, 3):
            path, text, previous = build(type_name, tier, previous)
            if path.read_text() != text:
                stale.append(path)
                if not check:
                    path.write_text(text)
    if check and stale:
        print("stale tower models: " + ", ".join(str(p.relative_to(ROOT)) for p in stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
