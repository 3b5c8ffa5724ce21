#!/usr/bin/env python3
"""Writes the campaign: assets/data/levels/level_NN.json and the Levels list of assets/data/levels.json.

Every value comes from the knobs file (tools/campaign.json by default); the same knobs always give the same
files. Run from anywhere:

    tools/make_campaign.py            # write the levels and print a summary table
    tools/make_campaign.py --check    # write nothing; exit 1 if a written file would change
    tools/make_campaign.py --knobs other.json --table-only

Board cells are (x, y) with 0 <= x < GridX, 0 <= y < GridY. The enemy base stands just off the board at
(ex, -1), above road cell (ex, 0); the player's base at (px, GridY), below road cell (px, GridY - 1). The road
is one path of width 1 from (ex, 0) to (px, GridY - 1): consecutive cells share a side, and cells (bases
included) three or more steps apart along the path do not touch, not even at a corner, so the navigation
surface built over road and bases has no short cut.

Sections: random numbers and knobs, roads, waves, levels (reading the game's data, building and
checking the levels, writing them, the summary table, the command line).
"""

import argparse
import json
import math
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
ASSETS = os.path.join(ROOT, "assets")


class Rng:
    """splitmix64: the same stream on every platform and Python version."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next_u64(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def uniform(self):
        return (self.next_u64() >> 11) / float(1 << 53)

    def below(self, n):
        return self.next_u64() % n

    def between(self, lo, hi):
        """An integer in [lo, hi]."""
        return lo + self.below(hi - lo + 1)

    def shuffle(self, items):
        for i in range(len(items) - 1, 0, -1):
            j = self.below(i + 1)
            items[i], items[j] = items[j], items[i]
        return items

    def sample(self, items, k):
        return self.shuffle(list(items))[:k]


def level_rng(seed, level, stream):
    return Rng(Rng(seed * 1000003 + level * 7919 + stream).next_u64())


class KnobError(Exception):
    pass


def strip_comments(value):
    """The knobs without their "_..." documentation keys."""
    if isinstance(value, dict):
        return {k: strip_comments(v) for k, v in value.items() if not k.startswith("_")}
    if isinstance(value, list):
        return [strip_comments(v) for v in value]
    return value


def by_range(table, level, what):
    """The entry of a [{"from": a, "to": b, ...}] table whose range holds the level."""
    for entry in table:
        if entry["from"] <= level <= entry["to"]:
            return entry
    raise KnobError(f"{what}: no range holds level {level}")


def lerp(a, b, t):
    return a + (b - a) * t


# ---------------------------------------------------------------- roads


def cheb(a, b):
    return max(abs(a[0] - b[0]), abs(a[1] - b[1]))


def road_problems(road, enemy_base, player_base, grid_x, grid_y):
    """Every way the road breaks the board conventions, as text; empty when it is clean."""
    problems = []
    for c in road:
        if not (0 <= c[0] < grid_x and 0 <= c[1] < grid_y):
            problems.append(f"cell {c} is off the board")
    if len(set(road)) != len(road):
        problems.append("a cell repeats")
    if road and road[0] != (enemy_base[0], enemy_base[1] + 1):
        problems.append(f"the road does not start below the enemy base {enemy_base}")
    if road and road[-1] != (player_base[0], player_base[1] - 1):
        problems.append(f"the road does not end above the player's base {player_base}")
    seq = [tuple(enemy_base)] + list(road) + [tuple(player_base)]
    for i in range(len(seq) - 1):
        if abs(seq[i][0] - seq[i + 1][0]) + abs(seq[i][1] - seq[i + 1][1]) != 1:
            problems.append(f"{seq[i]} and {seq[i + 1]} do not share a side")
    for i in range(len(seq)):
        for j in range(i + 3, len(seq)):
            if cheb(seq[i], seq[j]) < 2:
                problems.append(f"{seq[i]} touches {seq[j]}, {j - i} steps further along the road")
    return problems


class ShopView:
    """What the shop's towers see of the road, from the content: the tier-1 towers' ranges (the shop's
    ordinary purchase), the cell size of the level scene and the speed of each enemy kind.

    The shop puts each new tower on the free cell nearest the enemy base (ties: the cell that comes first
    on the board, column by column). A cell sees the part of the enemies' walk (enemy base, road cells,
    player base, centre to centre) that lies within a tower's range of the cell's centre, measured on the
    board plane; its seconds are that length over the enemy's speed, averaged over the tier-1 towers.
    --check-data measures the same way.
    """

    def __init__(self, radii, cell_size, speed_of):
        self.radii = radii
        self.cell_size = cell_size
        self.speed_of = speed_of
        self.orders = {}  # the board's cells by distance from an enemy base
        self.steps = {}  # step relative to a cell -> its length within each range

    def shop_order(self, road, enemy_base, grid_x, grid_y, count):
        """The first `count` free cells in the order the shop fills them."""
        key = (tuple(enemy_base), grid_x, grid_y)
        if key not in self.orders:
            cells = [(x, y) for x in range(grid_x) for y in range(grid_y)]
            ex, ey = enemy_base
            # Squared distances in cells are exact, so equal distances keep the board order (the sort
            # is stable).
            self.orders[key] = sorted(cells, key=lambda c: (c[0] - ex) ** 2 + (c[1] - ey) ** 2)
        on_road = set(map(tuple, road))
        return [c for c in self.orders[key] if c not in on_road][:count]

    def step_within(self, a, b, radius):
        """Length (world units) of the straight step from board point a to board point b (relative to a
        cell's centre) within radius of that centre."""
        g = self.cell_size
        ax, ay, dx, dy = g * a[0], g * a[1], g * (b[0] - a[0]), g * (b[1] - a[1])
        qa = dx * dx + dy * dy
        qb = 2 * (ax * dx + ay * dy)
        qc = ax * ax + ay * ay - radius * radius
        disc = qb * qb - 4 * qa * qc
        if qa == 0 or disc <= 0:
            return 0.0
        root = math.sqrt(disc)
        t0, t1 = max(0.0, (-qb - root) / (2 * qa)), min(1.0, (-qb + root) / (2 * qa))
        return (t1 - t0) * math.sqrt(qa) if t1 > t0 else 0.0

    def seconds(self, road, enemy_base, player_base, grid_x, grid_y, kind, count):
        """(mean seconds, seconds of the shortest range) of the walk that each of the first `count` shop
        cells sees, for an enemy of that kind. player_base None: the walk of a road's start only."""
        walk = [tuple(enemy_base)] + [tuple(c) for c in road] + ([tuple(player_base)] if player_base else [])
        speed = self.speed_of[kind]
        out = []
        for cx, cy in self.shop_order(road, enemy_base, grid_x, grid_y, count):
            seen = [0.0] * len(self.radii)
            for (ax, ay), (bx, by) in zip(walk, walk[1:]):
                key = (ax - cx, ay - cy, bx - cx, by - cy)
                lengths = self.steps.get(key)
                if lengths is None:
                    a, b = key[:2], key[2:]
                    lengths = self.steps[key] = [self.step_within(a, b, r) for r in self.radii]
                for i, length in enumerate(lengths):
                    seen[i] += length
            seen = [length / speed for length in seen]
            out.append((sum(seen) / len(seen), min(seen)))
        return out


def shop_view_problems(seen, rule):
    """Why a road fails the shop-view knobs (roads.shop_view), as text; empty when it passes."""
    problems = []
    first = rule["first_cells"]
    for i, (_, shortest) in enumerate(seen[:first]):
        if shortest < rule["min_first_seconds"]:
            problems.append(f"shop cell {i + 1} sees {shortest:.2f} s of the walk with the shortest range "
                            f"(at least {rule['min_first_seconds']} wanted)")
    mean = sum(s for s, _ in seen) / len(seen)
    if mean < rule["min_mean_seconds"]:
        problems.append(f"the first {len(seen)} shop cells see {mean:.2f} s each on average "
                        f"(at least {rule['min_mean_seconds']} wanted)")
    return problems


def road_starts(ex, length, grid_x, grid_y):
    """Every clean start of `length` cells of a road from (ex, 0), by its cells."""
    seq = [(ex, -1), (ex, 0)]
    found = []

    def fits(c):
        if not (0 <= c[0] < grid_x and 0 <= c[1] < grid_y) or c in seq:
            return False
        return all(cheb(seq[j], c) >= 2 for j in range(len(seq) - 2))

    def grow():
        if len(seq) - 1 == length:
            found.append(tuple(seq[1:]))
            return
        here = seq[-1]
        for m in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            c = (here[0] + m[0], here[1] + m[1])
            if fits(c):
                seq.append(c)
                grow()
                seq.pop()

    grow()
    return found


def find_road(rng, ex, px, length, grid_x, grid_y, straight_bias, budget, start=None):
    """A clean road of exactly `length` cells from (ex, 0) to (px, grid_y - 1), or None. `start`: the
    road's first cells (a clean start from (ex, 0)); the search goes on from its last cell."""
    start = list(start or [(ex, 0)])
    target = (px, grid_y - 1)
    player_base = (px, grid_y)
    seq = [(ex, -1)] + start  # enemy base, then the road so far
    on_road = set(start)
    if target in on_road and seq[-1] != target:
        return None
    # Cells that touch the player's base may only be the cell before the last.
    near_player = {(px - 1, grid_y - 1), (px + 1, grid_y - 1)}
    expansions = [0]

    def fits(c):
        if not (0 <= c[0] < grid_x and 0 <= c[1] < grid_y) or c in on_road:
            return False
        k = len(seq)  # index c would take
        for j in range(0, k - 2):
            if cheb(seq[j], c) < 2:
                return False
        return True

    def steps_from(c, came):
        moves = [(1, 0), (-1, 0), (0, 1), (0, -1)]
        rng.shuffle(moves)
        if came is not None and rng.uniform() < straight_bias:
            moves.remove(came)
            moves.insert(0, came)
        return moves

    def walk(came):
        expansions[0] += 1
        if expansions[0] > budget:
            return False
        here = seq[-1]
        cells = len(seq) - 1
        if here == target:
            if cells != length:
                return False
            k = len(seq)  # index of the player's base
            return all(cheb(seq[j], player_base) >= 2 for j in range(0, k - 2))
        if here in near_player:
            moves = [(target[0] - here[0], 0)]
        else:
            moves = steps_from(here, came)
        for m in moves:
            c = (here[0] + m[0], here[1] + m[1])
            left = length - cells - 1  # cells still to add after c
            if abs(c[0] - target[0]) + abs(c[1] - target[1]) > left:
                continue
            if c == target and left != 0:
                continue
            if not fits(c):
                continue
            seq.append(c)
            on_road.add(c)
            if walk(m):
                return True
            seq.pop()
            on_road.discard(c)
        return False

    came = None
    if len(seq) > 2:
        came = (seq[-1][0] - seq[-2][0], seq[-1][1] - seq[-2][1])
    if walk(came):
        return seq[1:]
    return None


_STARTS = {}


def good_starts(knobs, view, ex, base_kind):
    """The road starts from (ex, 0) that pass the shop-view knobs on their own, cached: the cells the
    shop fills first are the ones around the enemy base, so the start of the road decides what they see."""
    grid_x, grid_y = knobs["grid"]["x"], knobs["grid"]["y"]
    rule = knobs["roads"]["shop_view"]
    key = (ex, base_kind)
    if key not in _STARTS:
        keep = []
        for start in road_starts(ex, rule["start_length"], grid_x, grid_y):
            # The rest of the road can only add to what these cells see (or take one of them).
            seen = view.seconds(start, (ex, -1), None, grid_x, grid_y, base_kind, rule["cells"])
            if not shop_view_problems(seen, rule):
                keep.append(start)
        _STARTS[key] = keep
    return _STARTS[key]


def board_images(cells, grid_x, grid_y):
    """The cell set under every symmetry of the board, with its name: as it is, mirrored left to right,
    mirrored top to bottom, turned half round (and the quarter turns when the board is square)."""
    images = [("as it is", frozenset(cells)),
              ("mirrored left to right", frozenset((grid_x - 1 - x, y) for x, y in cells)),
              ("mirrored top to bottom", frozenset((x, grid_y - 1 - y) for x, y in cells)),
              ("turned half round", frozenset((grid_x - 1 - x, grid_y - 1 - y) for x, y in cells))]
    if grid_x == grid_y:
        images += [("turned a quarter", frozenset((grid_y - 1 - y, x) for x, y in cells)),
                   ("turned three quarters", frozenset((y, grid_x - 1 - x) for x, y in cells)),
                   ("mirrored on a diagonal", frozenset((y, x) for x, y in cells)),
                   ("mirrored on the other diagonal", frozenset((grid_y - 1 - y, grid_x - 1 - x) for x, y in cells))]
    return images


def shared_road(a, b, grid_x, grid_y):
    """(share, how): the largest share of the two roads' cells that lie on both, 2 |A & B| / (|A| + |B|),
    under a symmetry of the board applied to b, and that symmetry's name."""
    a = frozenset(a)
    best = (0.0, "as it is")
    for how, image in board_images(b, grid_x, grid_y):
        share = 2 * len(a & image) / max(1, len(a) + len(image))
        if share > best[0]:
            best = (share, how)
    return best


def road_variety_problems(roads, grid_x, grid_y, most):
    """Pairs of levels whose roads share more than `most` of their cells, mirrors and turns counted.
    roads: [(level number, cells)]."""
    problems = []
    for i, (n, a) in enumerate(roads):
        for m, b in roads[:i]:
            share, how = shared_road(a, b, grid_x, grid_y)
            if share > most + 1e-9:
                problems.append(f"level {n}: its road shares {share:.0%} of its cells with level {m}'s "
                                f"({how}); at most {most:.0%} wanted")
    return problems


def make_road(rng, knobs, level, used, previous_ends, view, base_kind):
    grid_x, grid_y = knobs["grid"]["x"], knobs["grid"]["y"]
    entry = by_range(knobs["roads"]["by_level"], level, "roads.by_level")
    lo, hi = entry["length"]
    rule = knobs["roads"]["shop_view"]
    # Turns and the one-cell gaps between parallel runs leave about 3/5 of the board for the road.
    longest = grid_x * grid_y * 3 // 5
    if not 1 <= lo <= hi or lo > longest:
        raise KnobError(f"roads.by_level: length [{lo}, {hi}] for level {level}: expected 1 <= min <= max, "
                        f"min at most {longest} on a {grid_x} x {grid_y} board")
    if not rule["start_length"] < lo:
        raise KnobError(f"roads.shop_view.start_length {rule['start_length']}: must be shorter than the "
                        f"shortest road of level {level} ({lo})")
    for _ in range(knobs["roads"]["attempts"]):
        ex, px = rng.below(grid_x), rng.below(grid_x)
        if (ex, px) in previous_ends:
            continue
        # A path of n cells has n - 1 unit steps, so n has the parity of |ex - px| + grid_y.
        lengths = [n for n in range(lo, hi + 1) if (n - abs(ex - px) - grid_y) % 2 == 0]
        starts = good_starts(knobs, view, ex, base_kind)
        if not lengths or not starts:
            continue
        length = lengths[rng.below(len(lengths))]
        start = starts[rng.below(len(starts))]
        road = find_road(rng, ex, px, length, grid_x, grid_y, knobs["roads"]["straight_bias"],
                         knobs["roads"]["search_budget"], start)
        if road is None or frozenset(road) in used:
            continue
        most = knobs["roads"]["max_shared"]
        if any(shared_road(road, other, grid_x, grid_y)[0] > most + 1e-9 for other in used):
            continue
        seen = view.seconds(road, (ex, -1), (px, grid_y), grid_x, grid_y, base_kind, rule["cells"])
        if shop_view_problems(seen, rule):
            continue
        return road, (ex, -1), (px, grid_y)
    raise KnobError(f"roads: no clean road of {lo}..{hi} cells whose shop cells see enough of the walk "
                    f"found for level {level}; widen the length range, lower roads.shop_view or raise "
                    "attempts / search_budget")


# ---------------------------------------------------------------- waves


def allot(total, weights, minimum=0):
    """Splits total into integers proportional to weights (largest remainder), each at least minimum."""
    n = len(weights)
    if total < minimum * n:
        raise ValueError("too few to split")
    rest = total - minimum * n
    s = float(sum(weights))
    exact = [rest * w / s for w in weights]
    counts = [int(math.floor(e)) for e in exact]
    order = sorted(range(n), key=lambda i: (-(exact[i] - counts[i]), i))
    for i in order[: rest - sum(counts)]:
        counts[i] += 1
    return [c + minimum for c in counts]


def level_budget(knobs, level, is_boss):
    b = knobs["budget"]
    hp = b["base"] * b["growth"] ** (level - 1) + b["linear"] * (level - 1)
    if is_boss:
        hp *= b["boss_level_factor"]
    return hp * b["multiplier"].get(str(level), 1.0)


def boss_kind_of(knobs, level):
    """The kind of a level's bosses: bosses.kinds for the level, else bosses.kind."""
    return knobs["bosses"].get("kinds", {}).get(str(level), knobs["bosses"]["kind"])


def make_waves(rng, knobs, level, hp_of):
    n_levels = knobs["level_count"]
    t = (level - 1) / max(1, n_levels - 1)  # 0 at level 1, 1 at the last level
    boss_count = int(knobs["bosses"]["count"].get(str(level), 0))
    boss_kind = boss_kind_of(knobs, level)
    budget = level_budget(knobs, level, boss_count > 0)

    lo, hi = by_range(knobs["waves"]["count"], level, "waves.count")["waves"]
    wave_count = rng.between(lo, hi)
    mix = {k: w for k, w in by_range(knobs["mix"], level, "mix")["weights"].items() if w > 0}
    kinds = sorted(mix, key=lambda k: (-mix[k], k))  # most weight first: that kind is the base

    regular = max(budget - boss_count * hp_of[boss_kind],
                  knobs["bosses"]["min_escort_share"] * budget if boss_count else 0)
    # Every enemy that gets through costs a heart whatever its Hp, so each one weighs per_enemy on top of
    # its Hp: a swarm of weak enemies is not cheap.
    per_enemy = knobs["budget"].get("per_enemy", 0)
    mean_cost = sum(mix[k] * (hp_of[k] + per_enemy) for k in kinds) / sum(mix.values())
    # A level needs more enemies than the player has hearts, or a player who does nothing wins it.
    total = max(wave_count, knobs["budget"].get("min_enemies", 0), int(round(regular / mean_cost)))
    counts = dict(zip(kinds, allot(total, [mix[k] for k in kinds])))
    base = kinds[0]

    # Wave sizes grow by the ramp. The other kinds go into a random share of the waves, in groups of at
    # least their min_group; the base kind fills every wave up to its size.
    weights = [1.0 + knobs["waves"]["ramp"] * i for i in range(wave_count)]
    weights[0] *= knobs["waves"].get("first_wave_weight", 1.0)
    sizes = allot(total, weights, minimum=1)
    presence = knobs["waves"]["presence"]
    # The first wave meets the two or three towers that the starting money buys.
    first_wave_kinds = set(knobs["waves"].get("first_wave_kinds", kinds))
    per_wave = [dict() for _ in range(wave_count)]
    for k in kinds[1:]:
        if counts[k] == 0:
            continue
        group = knobs["kinds"][k].get("min_group", 1)
        allowed = [w for w in range(wave_count) if w > 0 or k in first_wave_kinds]
        m = max(1, min(len(allowed), int(round(wave_count * presence)), counts[k] // group))
        waves_of_k = sorted(rng.sample(allowed, m))
        for w, c in zip(waves_of_k, allot(counts[k], [weights[w] for w in waves_of_k],
                                          minimum=min(group, counts[k] // m))):
            per_wave[w][k] = c
    for w in range(wave_count):
        per_wave[w][base] = max(knobs["kinds"][base].get("min_group", 1), sizes[w] - sum(per_wave[w].values()))
    # Base enemies must be strictly more than a quarter of all enemies, bosses included.
    while True:
        all_units = sum(sum(p.values()) for p in per_wave) + boss_count
        base_units = sum(p[base] for p in per_wave)
        if all_units < 4 * base_units:
            break
        w = min(range(wave_count), key=lambda i: (per_wave[i][base] / weights[i], i))
        per_wave[w][base] += 1

    # The waves after the first come in order of their enemies' health, so the last is the hardest.
    per_wave[1:] = sorted(per_wave[1:], key=lambda p: sum(c * hp_of[k] for k, c in p.items()))

    # More enemies alone only make a level longer: a stream that the towers hold at one pace they hold
    # for as long as it lasts. So a level's multiplier also sets the pace: delays times
    # multiplier^-pace_exponent.
    pace = knobs["budget"]["multiplier"].get(str(level), 1.0) ** -knobs["delays"].get("pace_exponent", 0.0)
    spawn_scale = lerp(1.0, knobs["delays"]["spawn_scale_at_last_level"], t) * pace
    next_part = lerp(knobs["delays"]["next_part"][0], knobs["delays"]["next_part"][1], t) * pace
    jitter = knobs["delays"]["jitter"]
    max_part = knobs["waves"]["max_part_size"]

    first_wave_delay_scale = knobs["delays"].get("first_wave_scale", 1.0)

    def delay_of(kind, wave):
        scale = spawn_scale * (first_wave_delay_scale if wave == 0 else 1.0)
        d = knobs["kinds"][kind]["delay"] * scale * (1.0 + jitter * (2.0 * rng.uniform() - 1.0))
        return round(max(knobs["delays"]["min_delay"], d), 2)

    waves = []
    for w, kinds_here in enumerate(per_wave):
        order = rng.shuffle(sorted(kinds_here))
        if w == 0 and base in order:
            order.remove(base)
            order.insert(0, base)
        chunks = {k: allot(kinds_here[k], [1] * math.ceil(kinds_here[k] / max_part)) for k in order}
        parts = []
        while any(chunks.values()):
            for k in order:
                if chunks[k]:
                    parts.append([k, chunks[k].pop(0)])
        if w == wave_count - 1 and boss_count:
            parts.insert((len(parts) + 1) // 2, [boss_kind, boss_count])
        wave = []
        for i, (k, c) in enumerate(parts):
            last = i == len(parts) - 1
            wave.append({
                "UnitTemplate": {"template": "enemies/" + k},
                "UnitCount": c,
                "Delay": delay_of(k, w),
                "DelayForNextPart": 0 if last else round(next_part * (1.0 + jitter * (2.0 * rng.uniform() - 1.0)), 2),
            })
        waves.append({"WaveParts": wave})
    return waves, base


# ---------------------------------------------------------------- levels


def level_record(number, waves, base, enemy_base, player_base, road, grid_x, grid_y):
    on_road = set(road)
    return {
        "type": "LevelData",
        "Number": number,
        "Waves": waves,
        "baseUnitTemplate": {"template": "enemies/" + base},
        "PlayerBase": list(player_base),
        "EnemyBase": list(enemy_base),
        "RoadGame": [{"X": x, "Y": y} for x, y in road],
        "GridX": grid_x,
        "GridY": grid_y,
        "GridRoad": [[(x, y) in on_road for x in range(grid_x)] for y in range(grid_y)],
    }


def fixed_level(number, entry, grid_x, grid_y):
    waves = [{"WaveParts": [{"UnitTemplate": {"template": "enemies/" + k}, "UnitCount": c, "Delay": d,
                             "DelayForNextPart": nd} for k, c, d, nd in wave]} for wave in entry["waves"]]
    road = [tuple(c) for c in entry["road"]]
    return level_record(number, waves, entry["base"], (road[0][0], -1), (road[-1][0], grid_y), road,
                        grid_x, grid_y)


def read_stats(kinds):
    """(Hp, Speed) of each enemy kind, from its data asset."""
    hp, speed = {}, {}
    for k in kinds:
        path = os.path.join(ASSETS, "data", "enemies", k + ".json")
        try:
            with open(path, encoding="utf-8") as f:
                stats = json.load(f)
            hp[k] = float(stats["Hp"])
            speed[k] = float(stats["Speed"])
        except (OSError, ValueError, KeyError, TypeError) as e:
            raise KnobError(f"kinds.{k}: cannot read Hp and Speed from {path}: {e}")
        if not speed[k] > 0:
            raise KnobError(f"kinds.{k}: {path}: Speed must be positive")
        if not os.path.exists(os.path.join(ASSETS, "templates", "enemies", k + ".json")):
            raise KnobError(f"kinds.{k}: no template assets/templates/enemies/{k}.json")
    return hp, speed


def read_json(relative):
    path = os.path.join(ASSETS, relative)
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise KnobError(f"cannot read {path}: {e}")


def component_field(record, component, field):
    """The first value of field on a component of that type anywhere in a template or scene tree."""
    for c in record.get("components", []):
        if c.get("type") == component and field in c:
            return c[field]
    for child in record.get("children", []) + record.get("objects", []):
        found = component_field(child, component, field)
        if found is not None:
            return found
    return None


def read_shop_view(speed_of):
    """The ranges of the shop's tier-1 towers and the cell size of the level scene, from the content."""
    towers = read_json(os.path.join("data", "towers.json"))
    radii = []
    for ref in towers.get("tier1Tower", []):
        name = ref.get("template", "") if isinstance(ref, dict) else ""
        radius = component_field(read_json(os.path.join("templates", name + ".json")), "Tower", "radius")
        if not isinstance(radius, (int, float)) or radius <= 0:
            raise KnobError(f"assets/templates/{name}.json: no Tower radius")
        radii.append(float(radius))
    if not radii:
        raise KnobError("assets/data/towers.json: tier1Tower is empty")
    cell_size = component_field(read_json(os.path.join("scenes", "Level_base.json")), "LevelController",
                                "gridSize")
    if not isinstance(cell_size, (int, float)) or cell_size <= 0:
        raise KnobError("assets/scenes/Level_base.json: no LevelController gridSize")
    return ShopView(radii, float(cell_size), speed_of)


def summarize(level, hp_of):
    per_kind = {}
    for wave in level["Waves"]:
        for part in wave["WaveParts"]:
            k = part["UnitTemplate"]["template"].split("/", 1)[1]
            per_kind[k] = per_kind.get(k, 0) + part["UnitCount"]
    return per_kind, sum(hp_of[k] * c for k, c in per_kind.items())


def check_level(level, hp_of):
    """Problems a level must not have, as text."""
    problems = []
    road = [(r["X"], r["Y"]) for r in level["RoadGame"]]
    problems += road_problems(road, level["EnemyBase"], level["PlayerBase"], level["GridX"], level["GridY"])
    if not level["Waves"]:
        problems.append("no waves")
    for i, wave in enumerate(level["Waves"]):
        if sum(p["UnitCount"] for p in wave["WaveParts"]) < 1:
            problems.append(f"wave {i + 1} spawns no enemy")
    total = sum(p["UnitCount"] for w in level["Waves"] for p in w["WaveParts"])
    base = sum(p["UnitCount"] for w in level["Waves"] for p in w["WaveParts"]
               if p["UnitTemplate"] == level["baseUnitTemplate"])
    if not total < 4 * base:
        problems.append(f"base enemies {base} of {total} are not more than a quarter")
    return problems


def base_kind(knobs, level):
    """The kind with the largest mix weight of the level's range: its baseUnitTemplate."""
    mix = {k: w for k, w in by_range(knobs["mix"], level, "mix")["weights"].items() if w > 0}
    return sorted(mix, key=lambda k: (-mix[k], k))[0]


def build(knobs):
    grid_x, grid_y = knobs["grid"]["x"], knobs["grid"]["y"]
    hp_of, speed_of = read_stats(knobs["kinds"].keys())
    view = read_shop_view(speed_of)
    for k in ([knobs["bosses"]["kind"]] + list(knobs["bosses"].get("kinds", {}).values()) +
              [k for m in knobs["mix"] for k in m["weights"]]):
        if k not in hp_of:
            raise KnobError(f"kind '{k}' is used but not listed in kinds")
    levels, used, ends = [], set(), []
    for number in range(1, knobs["level_count"] + 1):
        entry = knobs["fixed_levels"].get(str(number))
        if entry is not None:
            level = fixed_level(number, entry, grid_x, grid_y)
        else:
            recent = set(ends[-knobs["roads"]["distinct_ends_window"]:])
            # Each level draws from its own two streams, so retuning the waves of one level leaves the
            # roads and the other levels as they were.
            road, eb, pb = make_road(level_rng(knobs["seed"], number, 1), knobs, number, used, recent, view,
                                     base_kind(knobs, number))
            waves, base = make_waves(level_rng(knobs["seed"], number, 2), knobs, number, hp_of)
            level = level_record(number, waves, base, eb, pb, road, grid_x, grid_y)
        cells = frozenset((r["X"], r["Y"]) for r in level["RoadGame"])
        if cells in used:
            raise KnobError(f"level {number}: its road repeats an earlier level's road")
        used.add(cells)
        ends.append((level["EnemyBase"][0], level["PlayerBase"][0]))
        problems = check_level(level, hp_of)
        if problems:
            raise KnobError(f"level {number}: " + "; ".join(problems))
        levels.append(level)
    problems = campaign_problems(levels, knobs, hp_of)
    if problems:
        raise KnobError("; ".join(problems))
    boss_levels = sorted(int(k) for k, c in knobs["bosses"]["count"].items() if c > 0)
    for a, b in zip([0] + boss_levels, boss_levels + [knobs["level_count"] + 5]):
        if b - a > 5:
            print(f"warning: no boss level between {a + 1} and {b - 1}", file=sys.stderr)
    return levels, hp_of, view


def kind_of(part):
    return part["UnitTemplate"]["template"].split("/", 1)[1]


def wave_hp(wave, hp_of):
    return sum(p["UnitCount"] * hp_of.get(kind_of(p), 0) for p in wave["WaveParts"])


def mix_variety_problems(levels, hp_of, block, least):
    """Blocks of `block` levels whose enemy mixes (each kind's share of the block's enemies) are closer
    than `least` (half the sum of the share differences) to another block's."""
    mixes = []
    for start in range(1, max(l["Number"] for l in levels) + 1, block):
        counts = {}
        for l in levels:
            if start <= l["Number"] < start + block:
                for w in l["Waves"]:
                    for p in w["WaveParts"]:
                        counts[kind_of(p)] = counts.get(kind_of(p), 0) + p["UnitCount"]
        total = sum(counts.values()) or 1
        mixes.append((start, {k: c / total for k, c in counts.items()}))
    problems = []
    for i, (a, ma) in enumerate(mixes):
        for b, mb in mixes[:i]:
            distance = sum(abs(ma.get(k, 0) - mb.get(k, 0)) for k in set(ma) | set(mb)) / 2
            if distance < least:
                problems.append(f"levels {a}-{a + block - 1}: their enemy mix differs from levels {b}-{b + block - 1}'s "
                                f"by {distance:.0%} of the enemies; {least:.0%} or more wanted")
    return problems


def campaign_problems(levels, knobs, hp_of):
    """What the campaign as a whole must hold, as text: no two roads alike (mirrors and turns counted),
    each block of levels its own enemy mix, several boss kinds, the last wave of a level its hardest."""
    variety = knobs["variety"]
    roads = [(l["Number"], [(r["X"], r["Y"]) for r in l["RoadGame"]]) for l in levels]
    problems = road_variety_problems(roads, knobs["grid"]["x"], knobs["grid"]["y"], knobs["roads"]["max_shared"])
    problems += mix_variety_problems(levels, hp_of, variety["block"], variety["min_mix_difference"])
    bosses = set(knobs["bosses"].get("kinds", {}).values()) | {knobs["bosses"]["kind"]}
    spawned = {kind_of(p) for l in levels for w in l["Waves"] for p in w["WaveParts"] if p["UnitCount"] > 0}
    if len(bosses & spawned) < variety["min_boss_kinds"]:
        problems.append(f"bosses: {len(bosses & spawned)} boss kind(s) spawn in the campaign; "
                        f"{variety['min_boss_kinds']} or more wanted")
    for l in levels:
        hps = [wave_hp(w, hp_of) for w in l["Waves"]]
        if hps and hps[-1] < max(hps):
            problems.append(f"level {l['Number']}: its last wave ({hps[-1]:.0f} hp) is not its hardest "
                            f"(wave {hps.index(max(hps)) + 1}: {max(hps):.0f} hp)")
    return problems


def read_levels(levels):
    """The level files on disk of the campaign's levels (None for a level without its file)."""
    out = []
    for level in levels:
        path = os.path.join(ASSETS, "data", "levels", "level_%02d.json" % level["Number"])
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                out.append(json.load(f))
    return out


def dump(value):
    return json.dumps(value, indent=2, ensure_ascii=False) + "\n"


def outputs(levels):
    """(path, text) of every file the campaign is made of."""
    files = []
    names = []
    for level in levels:
        name = "level_%02d" % level["Number"]
        names.append({"asset": "data/levels/" + name})
        files.append((os.path.join(ASSETS, "data", "levels", name + ".json"), dump(level)))
    list_path = os.path.join(ASSETS, "data", "levels.json")
    with open(list_path, encoding="utf-8") as f:
        manager = json.load(f)
    manager["Levels"] = names  # Locations and ChangeLocationLevels stay as they are
    files.append((list_path, dump(manager)))
    return files


def shop_seconds(level, view, count):
    """Seconds of the base enemy's walk that each of the level's first `count` shop cells sees."""
    road = [(r["X"], r["Y"]) for r in level["RoadGame"]]
    kind = level["baseUnitTemplate"]["template"].split("/", 1)[1]
    return view.seconds(road, level["EnemyBase"], level["PlayerBase"], level["GridX"], level["GridY"], kind,
                        count)


def table(levels, hp_of, view, cells):
    kinds = list(hp_of)
    head = ["level", "road", "waves"] + kinds + ["enemies", "total hp", "base", f"shop cells 1-{cells} s"]
    rows = []
    every = []
    for level in levels:
        per_kind, hp = summarize(level, hp_of)
        seen = [s for s, _ in shop_seconds(level, view, cells)]
        every += seen
        rows.append([str(level["Number"]), str(len(level["RoadGame"])), str(len(level["Waves"]))] +
                    [str(per_kind.get(k, 0)) for k in kinds] +
                    [str(sum(per_kind.values())), "%d" % round(hp),
                     level["baseUnitTemplate"]["template"].split("/", 1)[1],
                     " ".join("%.1f" % s for s in seen)])
    lines = ["| " + " | ".join(head) + " |", "|" + "|".join("---" for _ in head) + "|"]
    lines += ["| " + " | ".join(r) + " |" for r in rows]
    lines.append("")
    lines.append(f"The first {cells} cells the shop fills see {sum(every) / len(every):.2f} s of the base "
                 f"enemy's walk each on average; {sum(1 for s in every if s == 0)} of {len(every)} see none.")
    return "\n".join(lines)


def main(argv):
    parser = argparse.ArgumentParser(description="Writes the campaign's level files from the knobs.")
    parser.add_argument("--knobs", default=os.path.join(ROOT, "tools", "campaign.json"))
    parser.add_argument("--check", action="store_true", help="write nothing; exit 1 if a file would change")
    parser.add_argument("--table-only", action="store_true", help="print the table, write nothing")
    args = parser.parse_args(argv)
    try:
        with open(args.knobs, encoding="utf-8") as f:
            knobs = strip_comments(json.load(f))
        levels, hp_of, view = build(knobs)
    except (OSError, ValueError) as e:
        print(f"make_campaign: {args.knobs}: {e}", file=sys.stderr)
        return 2
    except KeyError as e:
        print(f"make_campaign: {args.knobs}: missing knob {e}", file=sys.stderr)
        return 2
    except KnobError as e:
        print(f"make_campaign: {e}", file=sys.stderr)
        return 2
    print(table(levels, hp_of, view, knobs["roads"]["shop_view"]["cells"]))
    if args.table_only:
        return 0
    stale = []
    for path, text in outputs(levels):
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old == text:
            continue
        stale.append(os.path.relpath(path, ROOT))
        if not args.check:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    levels_dir = os.path.join(ASSETS, "data", "levels")
    written = {"level_%02d.json" % l["Number"] for l in levels}
    extra = sorted(n for n in os.listdir(levels_dir) if n.endswith(".json") and n not in written)
    if extra:
        print("note: level files not in the campaign: " + ", ".join(extra), file=sys.stderr)
    if args.check:
        for s in stale:
            print(f"out of date: {s}", file=sys.stderr)
        # The files as they are, whatever the knobs would write now.
        problems = campaign_problems(read_levels(levels), knobs, hp_of)
        for p in problems:
            print(f"campaign: {p}", file=sys.stderr)
        return 1 if stale or problems else 0
    for s in stale:
        print(f"wrote {s}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
