#!/usr/bin/env python3
"""Writes the location part of each level scene (assets/scenes/<Style>_<n>_scene.json): its light, its
generated ground and the decoration around the board, one look per style (Beach, Forest, Lava,
Twilight, Gray), varied per scene by its number. Only the scene's first object (Location_<Style>_<n>)
is replaced; the rest of the file is kept. Standard library only; the same script always writes the
same files.

    tools/make_locations.py          # write the scenes
    tools/make_locations.py --check  # write nothing; exit 1 and name the scenes that would change
"""
import json
import math
import random
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SCENES = ROOT / "assets" / "scenes"

# The board (6 x 10 cells of 1.5) and the bases just off its ends, in world units: the ground is flat
# and plain there, and nothing is put on it.
CLEARING = [-5.2, -9.6, 5.2, 9.6]
# The ids of the play's sequence a location holds, whatever it holds (see location()).
PLAY_IDS = 16
# Where decoration may stand: beside the board and beyond its far end, not in front of the camera.
PROP_X = (5.8, 19.0)
PROP_Z = (-13.0, 26.0)


def mesh(kind, colour, scale, offset=(0, 0, 0), rotation=None, emission=None):
    c = {"type": "MeshRenderer", "Mesh": kind, "Scale": list(scale), "Offset": list(offset),
         "Color": colour, "CastShadow": False}
    if rotation:
        c["Rotation"] = list(rotation)
    if emission:
        c["Emission"] = emission
    return c


def part(name, *components, position=(0, 0, 0)):
    return {"name": name, "position": list(position), "components": list(components)}


def rounded(v):
    return [round(x, 3) for x in v]


# --- Decoration, one maker per kind of prop: (rng, size) -> list of parts around the prop's origin ---

def pine(rng, s, leaf="#2f7d46", trunk="#6b4a33"):
    h = 1.0 + 0.5 * rng.random()
    return [part("Trunk", mesh("Cylinder", trunk, rounded([0.28 * s, 0.8 * s, 0.28 * s]), rounded([0, 0.4 * s, 0]))),
            part("Low", mesh("Cone", leaf, rounded([1.5 * s, 1.4 * s * h, 1.5 * s]), rounded([0, 1.3 * s * h, 0]))),
            part("High", mesh("Cone", leaf, rounded([1.05 * s, 1.2 * s * h, 1.05 * s]), rounded([0, 2.05 * s * h, 0])))]


def round_tree(rng, s, leaf="#4f9e3c", trunk="#75512f"):
    return [part("Trunk", mesh("Cylinder", trunk, rounded([0.26 * s, 1.0 * s, 0.26 * s]), rounded([0, 0.5 * s, 0]))),
            part("Crown", mesh("Sphere", leaf, rounded([1.5 * s, 1.3 * s, 1.5 * s]), rounded([0, 1.45 * s, 0]))),
            part("Top", mesh("Sphere", leaf, rounded([0.9 * s, 0.8 * s, 0.9 * s]), rounded([0.25 * s, 2.0 * s, -0.1 * s])))]


def palm(rng, s):
    lean = rng.uniform(-12, 12)
    top = [0.35 * s * math.sin(math.radians(lean)), 2.0 * s, 0]
    leaves = [part(f"Leaf{i}", mesh("Box", "#3fa35a", rounded([1.5 * s, 0.06 * s, 0.42 * s]),
                                    rounded([top[0] + 0.6 * s * math.cos(math.radians(a)), top[1] - 0.12 * s,
                                             0.6 * s * math.sin(math.radians(a))]),
                                    rounded([0, -a, -18])))
              for i, a in enumerate(range(0, 360, 72))]
    return [part("Trunk", mesh("Cylinder", "#a57c52", rounded([0.2 * s, 2.0 * s, 0.2 * s]), rounded([top[0] / 2, s, 0]),
                               rounded([lean, 0, 0]))),
            part("Nut", mesh("Sphere", "#6b4a2a", rounded([0.36 * s, 0.36 * s, 0.36 * s]), rounded(top)))] + leaves


def rock(rng, s, colour="#8a8d92"):
    return [part("Stone", mesh("Octahedron", colour, rounded([1.3 * s, 0.8 * s, 1.1 * s]), rounded([0, 0.25 * s, 0]),
                               rounded([rng.uniform(-10, 10), rng.uniform(0, 90), rng.uniform(-10, 10)]))),
            part("Pebble", mesh("Octahedron", colour, rounded([0.6 * s, 0.45 * s, 0.55 * s]),
                                rounded([0.7 * s, 0.12 * s, 0.3 * s]), rounded([0, rng.uniform(0, 90), 0])))]


def bush(rng, s, colour="#3f8f3a"):
    return [part("Bush", mesh("Sphere", colour, rounded([1.1 * s, 0.75 * s, 1.0 * s]), rounded([0, 0.25 * s, 0]))),
            part("Side", mesh("Sphere", colour, rounded([0.7 * s, 0.5 * s, 0.7 * s]), rounded([0.55 * s, 0.15 * s, 0.2 * s])))]


def spire(rng, s, colour="#2b2221"):
    return [part("Spire", mesh("Pyramid", colour, rounded([0.9 * s, 1.9 * s, 0.9 * s]), rounded([0, 0.8 * s, 0]),
                               rounded([rng.uniform(-8, 8), rng.uniform(0, 90), rng.uniform(-8, 8)]))),
            part("Shard", mesh("Pyramid", colour, rounded([0.5 * s, 1.0 * s, 0.5 * s]), rounded([0.55 * s, 0.4 * s, 0.2 * s]),
                               rounded([0, rng.uniform(0, 90), 14])))]


def ember_crystal(rng, s):
    return [part("Crystal", mesh("Octahedron", "#ff8a2a", rounded([0.5 * s, 1.3 * s, 0.5 * s]), rounded([0, 0.55 * s, 0]),
                                 rounded([0, rng.uniform(0, 90), rng.uniform(-12, 12)]), emission=0.85)),
            part("Base", mesh("Octahedron", "#3a2a26", rounded([0.9 * s, 0.5 * s, 0.8 * s]), rounded([0, 0.1 * s, 0])))]


def mushroom(rng, s):
    cap = rng.choice(["#5ee0ff", "#ff6fd8", "#9d8cff"])
    return [part("Stem", mesh("Cylinder", "#d9d2ee", rounded([0.22 * s, 0.8 * s, 0.22 * s]), rounded([0, 0.4 * s, 0]))),
            part("Cap", mesh("Sphere", cap, rounded([0.9 * s, 0.45 * s, 0.9 * s]), rounded([0, 0.85 * s, 0]), emission=0.7))]


def lantern(rng, s):
    return [part("Post", mesh("Box", "#2c2a3d", rounded([0.14 * s, 1.8 * s, 0.14 * s]), rounded([0, 0.9 * s, 0]))),
            part("Lamp", mesh("Box", "#ffd27a", rounded([0.34 * s, 0.4 * s, 0.34 * s]), rounded([0, 1.9 * s, 0]), emission=0.9)),
            part("Cap", mesh("Pyramid", "#2c2a3d", rounded([0.5 * s, 0.25 * s, 0.5 * s]), rounded([0, 2.22 * s, 0])))]


def pillar(rng, s):
    h = rng.uniform(1.2, 2.6)
    parts = [part("Foot", mesh("Box", "#8f9196", rounded([0.9 * s, 0.3 * s, 0.9 * s]), rounded([0, 0.15 * s, 0]))),
             part("Shaft", mesh("HexPrism", "#a3a5aa", rounded([0.6 * s, h * s, 0.6 * s]), rounded([0, (0.3 + h / 2) * s, 0])))]
    if rng.random() < 0.6:
        parts.append(part("Head", mesh("Box", "#8f9196", rounded([0.85 * s, 0.25 * s, 0.85 * s]),
                                       rounded([0, (0.42 + h) * s, 0]))))
    return parts


def wall(rng, s):
    return [part("Wall", mesh("Box", "#9a9ca1", rounded([2.2 * s, 0.9 * s, 0.5 * s]), rounded([0, 0.45 * s, 0]),
                              rounded([0, rng.uniform(0, 180), 0]))),
            part("Block", mesh("Box", "#85878c", rounded([0.6 * s, 0.5 * s, 0.55 * s]), rounded([1.3 * s, 0.25 * s, 0.3 * s]),
                               rounded([0, rng.uniform(0, 90), 0])))]


def shell(rng, s):
    return [part("Shell", mesh("Cone", "#f4e3d0", rounded([0.5 * s, 0.3 * s, 0.5 * s]), rounded([0, 0.1 * s, 0]),
                               rounded([0, 0, 80])))]


# --- The looks ---

STYLES = {
    "Beach": {
        "light": {"Sun": "#fff3dc", "SunStrength": 0.73, "SunDirection": [-0.6, 1.0, -0.3], "Sky": "#b7dcf2",
                  "Ground": "#d8c79e", "AmbientStrength": 0.61, "Rim": "#ffffff", "RimStrength": 0.16,
                  "EdgeDarkening": 0.22, "ContactDarkening": 0.3, "Grain": 0.07, "Fog": "#8fd3ea", "FogStart": 38, "FogEnd": 56, "Shadow": "#1e3040a0"},
        "terrain": {"ClearingColor": "#d6b878", "Color": "#efd38e", "ColorAlt": "#e2bf76", "PatchSize": 5,
                    "Hills": 0.6, "HillSize": 7, "Slope": -0.3, "SlopeDirection": [1, 0.5], "LiquidLevel": -0.45,
                    "LiquidColor": "#1f8fc4", "LiquidColorAlt": "#4fc3e3", "LiquidGlow": 0.35,
                    "Surface": "#3ab7e0b8", "SurfaceGlow": 0.3, "ShoreColor": "#f6e9c4", "ShoreHeight": 0.35},
        "props": [(palm, 5), (rock, 2), (bush, 2), (shell, 2)],
        "count": 30,
    },
    "Forest": {
        "light": {"Sun": "#fff0d0", "SunStrength": 0.63, "SunDirection": [-0.55, 1.0, -0.35], "Sky": "#bfe0c8",
                  "Ground": "#5d6b3e", "AmbientStrength": 0.56, "Rim": "#f4ffe0", "RimStrength": 0.14,
                  "EdgeDarkening": 0.25, "ContactDarkening": 0.3, "Grain": 0.07, "Fog": "#9cc7a2", "FogStart": 36, "FogEnd": 56, "Shadow": "#12220fa8"},
        "terrain": {"ClearingColor": "#5a7a3c", "Color": "#5f9e44", "ColorAlt": "#4a8838", "PatchSize": 3.5,
                    "Hills": 2.2, "HillSize": 6, "Slope": 0.12},
        "props": [(pine, 6), (round_tree, 3), (bush, 3), (rock, 1)],
        "count": 44,
    },
    "Lava": {
        "light": {"Sun": "#ffc89a", "SunStrength": 0.59, "SunDirection": [-0.5, 1.0, -0.2], "Sky": "#b07a70",
                  "Ground": "#ff6a2a", "AmbientStrength": 0.48, "Rim": "#ff9a50", "RimStrength": 0.3,
                  "EdgeDarkening": 0.3, "ContactDarkening": 0.3, "Grain": 0.07, "Fog": "#4a2420", "FogStart": 34, "FogEnd": 56, "Shadow": "#000000b8"},
        "terrain": {"ClearingColor": "#3e322e", "Color": "#5a4640", "ColorAlt": "#463632", "PatchSize": 3,
                    "Hills": 2.4, "HillSize": 5, "Slope": -0.02, "LiquidLevel": -0.35,
                    "LiquidColor": "#8a2a10", "LiquidColorAlt": "#c8501c", "LiquidGlow": 0.35,
                    "Surface": "#ff7a1ee0", "SurfaceGlow": 0.85,
                    "ShoreColor": "#1e1515", "ShoreHeight": 0.4},
        "props": [(spire, 5), (ember_crystal, 3), (rock, 2)],
        "count": 34,
        "prop_colours": {rock: "#4a3d3a"},
    },
    "Twilight": {
        "light": {"Sun": "#ffb8a0", "SunStrength": 0.53, "SunDirection": [-0.9, 0.55, 0.15], "Sky": "#b8a4ea",
                  "Ground": "#4a4070", "AmbientStrength": 0.7, "Rim": "#ff9ad0", "RimStrength": 0.34,
                  "EdgeDarkening": 0.3, "ContactDarkening": 0.3, "Grain": 0.07, "Fog": "#76679f", "FogStart": 32, "FogEnd": 56, "Shadow": "#08061ab0"},
        "terrain": {"ClearingColor": "#443f78", "Color": "#5a74a8", "ColorAlt": "#4b6296", "PatchSize": 4,
                    "Hills": 1.8, "HillSize": 6, "Slope": 0.08},
        "props": [(mushroom, 4), (lantern, 2), (pine, 3), (bush, 2)],
        "count": 36,
        "prop_colours": {pine: ("#28385e", "#3a2f3c"), bush: "#33456e"},
    },
    "Gray": {
        "light": {"Sun": "#f4f6ff", "SunStrength": 0.61, "SunDirection": [-0.5, 1.0, -0.4], "Sky": "#c9d2de",
                  "Ground": "#6c6a66", "AmbientStrength": 0.56, "Rim": "#ffffff", "RimStrength": 0.14,
                  "EdgeDarkening": 0.28, "ContactDarkening": 0.3, "Grain": 0.07, "Fog": "#b4bcc6", "FogStart": 36, "FogEnd": 56, "Shadow": "#101418a8"},
        "terrain": {"ClearingColor": "#66696e", "Color": "#85898f", "ColorAlt": "#6c7076", "PatchSize": 2.5,
                    "Hills": 2.6, "HillSize": 5, "Slope": 0.15},
        "props": [(pillar, 3), (wall, 2), (rock, 4), (bush, 1)],
        "count": 36,
        "prop_colours": {bush: "#5d6e52"},
    },
}


def props(style, number):
    look = STYLES[style]
    rng = random.Random(f"{style}-{number}")
    makers = [m for m, weight in look["props"] for _ in range(weight)]
    colours = look.get("prop_colours", {})
    placed, out = [], []
    tries = 0
    while len(out) < look["count"] and tries < 4000:
        tries += 1
        side = rng.choice([-1, 1])
        where = rng.random()
        if where < 0.22:  # beyond the far end, behind the enemy base
            x, z = rng.uniform(-16, 16), rng.uniform(11.5, PROP_Z[1])
        elif where < 0.32:  # the near corners, beside the player's base
            x, z = side * rng.uniform(5.6, 9.5), rng.uniform(-14.0, -10.2)
        else:
            # denser near the board, where a phone's screen shows them
            x = side * (PROP_X[0] + (PROP_X[1] - PROP_X[0]) * rng.random() ** 1.6)
            z = rng.uniform(*PROP_Z)
        s = rng.uniform(0.75, 1.25) if z > -10 else rng.uniform(0.55, 0.85)
        if any(math.hypot(x - px, z - pz) < 1.6 * (s + ps) for px, pz, ps in placed):
            continue
        maker = makers[rng.randrange(len(makers))]
        extra = colours.get(maker)
        if isinstance(extra, tuple):
            children = maker(rng, s, *extra)
        elif extra:
            children = maker(rng, s, extra)
        else:
            children = maker(rng, s)
        placed.append((x, z, s))
        out.append({"name": f"Prop{len(out)}", "position": rounded([x, 0, z]),
                    "rotation": [0, round(rng.uniform(0, 360), 1), 0], "children": children})
    return out


def location(style, number):
    look = STYLES[style]
    light = dict(look["light"])
    terrain = {"type": "Terrain", "Size": 104, "Step": 1.625, "Clearing": CLEARING, "ClearingBlend": 2.5,
               "ContactShadow": 0.4, "Seed": number * 7 + len(style)}
    terrain.update(look["terrain"])
    return {
        "name": f"Location_{style}_{number}",
        # All of the location is decoration: nothing in play reads it, and its ids come from a range of
        # their own, so that its light, ground and props never move the ids of the play's objects.
        # PLAY_IDS of the play's sequence are held all the same: the 16 objects (a ground plane and 14
        # props under the location) it had when the first recordings were made, which still replay.
        "decoration": True,
        "playIds": PLAY_IDS,
        "children": [
            {"name": "Light", "components": [dict({"type": "Lighting"}, **light)]},
            # Just under the board's cells, whose tops are at 0. Beyond its edge, faded out in the fog,
            # is the fog's colour the screen is cleared with.
            {"name": "Terrain", "position": [0, -0.14, 0], "components": [terrain], "children": props(style, number)},
        ],
    }


def main():
    check = "--check" in sys.argv[1:]
    changed = []
    for style in STYLES:
        for path in sorted(SCENES.glob(f"{style}_*_scene.json")):
            number = int(path.name.split("_")[1])
            scene = json.loads(path.read_text())
            scene["objects"][0] = location(style, number)
            text = json.dumps(scene, indent=2) + "\n"
            if path.read_text() != text:
                changed.append(path)
                if not check:
                    path.write_text(text)
    for path in changed:
        print(("would change " if check else "wrote ") + str(path.relative_to(ROOT)))
    return 1 if check and changed else 0


if __name__ == "__main__":
    sys.exit(main())
