#!/usr/bin/env python3
# The kinds run's content in the game bundle (python3 Tools/kinds-content.py [checkout]): the enemy, tower, shell and
# weapon prefabs in Content/Game/Data/resources.json and their paths in start.json's resource container, the level
# scene's slots, kinds, pools and effect templates in level.json. Generated objects have ids from 2000 on and are
# rewritten whole on every run; a kind whose class the game does not declare yet gets its base class, so re-running
# after a kind lands gives the prefab its own. Other lines are edited by id (the enemy and tower managers' tables,
# the tiles' children, the levels' names and layouts, the combat player's table).
import json, os, re, sys
ROOT = sys.argv[1] if len(sys.argv) > 1 else '/work/wt-e2e'

def classes():
    found = set()
    for d, _, fs in os.walk(os.path.join(ROOT, 'Game')):
        for f in fs:
            if f.endswith('.h'):
                t = open(os.path.join(d, f), errors='ignore').read()
                found |= set(re.findall(r'VELMO_SCRIPT\("Game",\s*(\w+)', t))
    return found
AVAILABLE = classes()
# The kinds whose classes play their part (a class still answering neutrally stays on its base until it does).
READY = {"PlainShotTower", "SelectiveTower", "SpreadingTower", "PulseTower", "BeamTower", "ChainTower",
         "BurrowerEnemy", "ShieldingEnemy", "HoldLinkWeapon", "DamageLinkWeapon", "RangeStunnerEnemy",
         "DirectRouteEnemy", "TowerStunnerEnemy", "ShieldAuraEnemy", "HasteAuraEnemy", "LifeBearerEnemy",
         "SummonerEnemy", "SplitterEnemy", "HaltingEnemy",
         "LinkTower", "SplashProjectile", "AreaEffectProjectile", "HomingProjectile", "DamageOverTimeProjectile"}
def pick(want, fallback):
    return want if want in AVAILABLE and want in READY else fallback

def line(o):
    return '    ' + json.dumps(o, separators=(', ', ': '))

SPHERE, CYL, CUBE, QUAD = 10207, 10206, 10202, 10210
def col(r, g, b):
    return {"r": r, "g": g, "b": b, "a": 1}

# ---------------- resources.json ----------------
R = []
nid = [2000]
def rid():
    nid[0] += 1
    return nid[0]
scripts = {}
def script(name):
    if name not in scripts:
        i = rid()
        scripts[name] = i
        R.append({"class": "MonoScript", "id": i, "fields": {"m_Name": name, "m_ClassName": name, "m_Namespace": "Game", "m_AssemblyName": "Game.dll"}})
    return scripts[name]
mats = {}
def material(name, c):
    i = rid()
    R.append({"class": "Material", "id": i, "fields": {"m_Name": name, "m_Shader": 740, "m_SavedProperties": {"m_Colors": [["_Color", c]]}}})
    mats[name] = i
    return i

def look(parent_t, mesh, mat, scale, name="Look", pos=None):
    go, t, mf, mr = rid(), rid(), rid(), rid()
    R.append({"class": "GameObject", "id": go, "fields": {"m_Name": name, "m_IsActive": True, "m_Component": [[4, t], [33, mf], [23, mr]]}})
    tf = {"m_GameObject": go, "m_Father": parent_t, "m_LocalScale": {"x": scale[0], "y": scale[1], "z": scale[2]}}
    if pos: tf["m_LocalPosition"] = {"x": pos[0], "y": pos[1], "z": pos[2]}
    R.append({"class": "Transform", "id": t, "fields": tf})
    R.append({"class": "MeshFilter", "id": mf, "fields": {"m_GameObject": go, "m_Mesh": {"file": 1, "id": mesh}}})
    R.append({"class": "MeshRenderer", "id": mr, "fields": {"m_GameObject": go, "m_Enabled": 1, "m_Materials": [mat]}})
    return go, t

def child(parent_t, name, pos=None, comps=()):
    go, t = rid(), rid()
    cl = [[4, t]] + [[c[0], c[1]] for c in comps]
    R.append({"class": "GameObject", "id": go, "fields": {"m_Name": name, "m_IsActive": True, "m_Component": cl}})
    tf = {"m_GameObject": go, "m_Father": parent_t}
    if pos: tf["m_LocalPosition"] = {"x": pos[0], "y": pos[1], "z": pos[2]}
    R.append({"class": "Transform", "id": t, "fields": tf})
    return go, t

# Enemy kinds: prefab, id, type, class wanted, colour, look scale, pool, extra fields (only with the kind's class).
ENEMIES = [
    ("RangeStunner", 3, 2, "RangeStunnerEnemy", col(1, 0.55, 0), 0.35, 6, {"radius": 1.5, "stunDelay": 0.5, "recoverDelay": 0.5, "showAura": True}),
    ("Burrower", 4, 12, "BurrowerEnemy", col(0.55, 0.35, 0.15), 0.35, 6, {}),
    ("Shielder", 5, 3, "ShieldingEnemy", col(0, 0.9, 0.9), 0.35, 6, {}),
    ("Dasher", 6, 6, "DirectRouteEnemy", col(1, 1, 0.2), 0.3, 6, {}),
    ("TowerStunner", 7, 22, "TowerStunnerEnemy", col(1, 1, 1), 0.4, 6, {"stunSeconds": 2.0}),
    ("ShieldAura", 8, 4, "ShieldAuraEnemy", col(0.2, 0.3, 1), 0.35, 6, {}),
    ("Splitter", 9, 9, "SplitterEnemy", col(0.1, 0.6, 0.5), 0.45, 6, {"jumpDuration": 0.8}),
    ("Splitling", 10, 10, "SplitterEnemy", col(0.5, 0.95, 0.8), 0.25, 12, {"jumpDuration": 0.8}),
    ("HasteAura", 14, 5, "HasteAuraEnemy", col(0.6, 1, 0.2), 0.35, 6, {}),
    ("LifeBearer", 15, 16, "LifeBearerEnemy", col(1, 0.5, 0.75), 0.35, 6, {}),
    ("Halter", 16, 17, "HaltingEnemy", col(0.45, 0.45, 0.45), 0.35, 6, {}),
    ("Summoner", 22, 15, "SummonerEnemy", col(0.4, 0.1, 0.6), 0.45, 4, {"startDelay": 3.0, "minInterval": 0.5, "maxInterval": 1.0, "minStops": 0, "maxStops": 2}),
]
base_enemy = 801
# The clips a kind plays beside the base's (looping or not); each must end for the kind to go on.
CLIPS = {"BurrowerEnemy": [("burrow", 0)], "ShieldingEnemy": [("shield", 0)],
         "HaltingEnemy": [("haltStop", 0), ("halt", 1), ("haltResume", 0)], "SummonerEnemy": [("summon", 0)],
         "SplitterEnemy": [("burst", 0), ("jump", 1)],
         "RangeStunnerEnemy": [("strike", 0), ("rise", 0)], "TowerStunnerEnemy": [("strike", 0)],
         "ShieldAuraEnemy": [("cast", 0)], "HasteAuraEnemy": [("cast", 0)]}
CONTAINER = []
for (name, kid, etype, cls, c, scale, pool, extra) in ENEMIES:
    m = material(name.lower(), c)
    use = pick(cls, "BaseEnemy")
    sc = base_enemy if use == "BaseEnemy" else script(use)
    root, rt, rb = rid(), rid(), rid()
    kids_t = []
    body, bt = rid(), rid(); bm = rid()
    CONTAINER.append(("enemies/" + name.lower(), root))
    R.append({"class": "GameObject", "id": root, "fields": {"m_Name": name, "m_IsActive": True, "m_Component": [[4, rt], [114, rb]]}})
    rt_obj = {"class": "Transform", "id": rt, "fields": {"m_GameObject": root, "m_Children": kids_t}}
    R.append(rt_obj)
    fields = {"m_GameObject": root, "m_Enabled": 1, "m_Script": sc, "enemyType": etype}
    rbo = {"class": "MonoBehaviour", "id": rb, "fields": fields}
    R.append(rbo)
    R.append({"class": "GameObject", "id": body, "fields": {"m_Name": "Body", "m_IsActive": True, "m_Component": [[4, bt], [114, bm]]}})
    R.append({"class": "Transform", "id": bt, "fields": {"m_GameObject": body, "m_Father": rt}})
    R.append({"class": "MonoBehaviour", "id": bm, "fields": {"m_GameObject": body, "m_Enabled": 1, "m_Script": 802}})
    kids_t.append(bt)
    aim, at = child(rt, "Aim", (0, 0.2, 0)); kids_t.append(at)
    bar, bart = child(rt, "Bar", (0, 0.35, 0)); kids_t.append(bart)
    back, backt = child(rt, "BarBack", (0, 0.35, 0)); kids_t.append(backt)
    sp, spt, ec = rid(), rid(), rid()
    clips = [("walk", 1), ("idle", 1), ("death", 0)] + (CLIPS.get(cls, []) if use == cls else [])
    clip_ids = [rid() for _ in clips]
    R.append({"class": "GameObject", "id": sp, "fields": {"m_Name": "Sprite", "m_IsActive": True, "m_Component": [[4, spt], [114, ec]] + [[114, i] for i in clip_ids]}})
    R.append({"class": "Transform", "id": spt, "fields": {"m_GameObject": sp, "m_Father": rt}})
    R.append({"class": "MonoBehaviour", "id": ec, "fields": {"m_GameObject": sp, "m_Enabled": 1, "m_Script": 701}})
    for (cn, loop), ci in zip(clips, clip_ids):
        f = {"m_GameObject": sp, "m_Enabled": 1, "m_Script": 702, "effectName": cn, "fps": 10, "rows": 1, "columns": 1}
        if loop: f["loop"] = 1
        R.append({"class": "MonoBehaviour", "id": ci, "fields": f})
    kids_t.append(spt)
    lk, lkt = look(rt, SPHERE, m, (scale, scale, scale)); kids_t.append(lkt)
    fields.update({"body": body, "targetPoint": aim, "healthBar": bar, "healthBarBack": back})
    if use == cls:
        fields.update(extra)
        if cls == "RangeStunnerEnemy":
            ring_m = material("stunring", col(1, 0.8, 0.3))
            ring, ringt = look(rt, CYL, ring_m, (0.9, 0.02, 0.9), name="Aura")
            kids_t.append(ringt)
            fields["aura"] = ring
        if cls == "ShieldingEnemy":
            shield_m = material("shieldbubble", col(0.7, 1, 1))
            sh, sht = look(rt, SPHERE, shield_m, (0.5, 0.5, 0.05), name="Shield")
            kids_t.append(sht)
            for o in R:
                if o["id"] == sh:
                    o["fields"]["m_IsActive"] = False
            fields["shield"] = sh

# Towers: kind, prefab, class, shell, colour, mesh, scale.
TOWERS = [
    (0, "BoltTower", "PlainShotTower", "Bolt", col(0.2, 0.75, 0.3), CYL, 0.5),
    (1, "SplashTower", "BaseTower", "Splash", col(0.85, 0.2, 0.1), CYL, 0.5),
    (2, "AreaTower", "SpreadingTower", "Area", col(0.6, 0.3, 0.1), CUBE, 0.45),
    (3, "LinkTower", "LinkTower", "Bolt", col(0.1, 0.15, 0.6), CUBE, 0.4),
    (4, "PulseTower", "PulseTower", None, col(1, 0.2, 0.6), SPHERE, 0.55),
    (5, "HomingTower", "SelectiveTower", "Homing", col(0.9, 0.9, 0.2), CYL, 0.45),
    (6, "VenomTower", "BaseTower", "Venom", col(0.4, 0.9, 0.1), CUBE, 0.45),
    (7, "BeamTower", "BeamTower", None, col(0.7, 0.1, 1), CYL, 0.4),
    (8, "ChainTower", "ChainTower", None, col(0.2, 0.95, 1), SPHERE, 0.45),
]
base_tower = 1400
FACING = {"x": 0.7071068, "y": 0, "z": 0, "w": 0.7071068}  # a cylinder's axis turned onto the view's

def part(parent_t, tower_obj, name, mesh, mat, scale, pos=(0, 0, 0), rot=None, active=False):
    go, t, mf, mr = rid(), rid(), rid(), rid()
    R.append({"class": "GameObject", "id": go, "fields": {"m_Name": name, "m_IsActive": active, "m_Component": [[4, t], [33, mf], [23, mr]]}})
    tf = {"m_GameObject": go, "m_Father": parent_t, "m_LocalPosition": {"x": pos[0], "y": pos[1], "z": pos[2]},
          "m_LocalScale": {"x": scale[0], "y": scale[1], "z": scale[2]}}
    if rot: tf["m_LocalRotation"] = rot
    R.append({"class": "Transform", "id": t, "fields": tf})
    R.append({"class": "MeshFilter", "id": mf, "fields": {"m_GameObject": go, "m_Mesh": {"file": 1, "id": mesh}}})
    R.append({"class": "MeshRenderer", "id": mr, "fields": {"m_GameObject": go, "m_Enabled": 1, "m_Materials": [mat]}})
    tower_obj["fields"].setdefault("m_Children", []).append(t)
    return go

# The parts a tower kind's class animates, as children of the tower.
def tower_parts(cls, t, tower_obj, f, c):
    light = material(cls.lower() + "part", col(min(1, c["r"] + 0.3), min(1, c["g"] + 0.3), min(1, c["b"] + 0.3)))
    if cls == "PulseTower":
        area = part(t, tower_obj, "Area", CYL, light, (2, 0.02, 2), rot=FACING)
        f.update({"areaObject": area, "spinObject": area, "growTime": 1.5, "fadeStart": 0.8})
    elif cls == "LinkTower":
        f["linkKind"] = 0
    elif cls == "BeamTower":
        f.update({"beamObject": part(t, tower_obj, "Beam", CUBE, light, (1, 0.1, 0.1)), "beamTime": 0.5, "linkKind": 1})
    elif cls == "ChainTower":
        f["segments"] = [part(t, tower_obj, "Segment%d" % i, CUBE, light, (1, 0.08, 0.08)) for i in range(3)]
        f["muzzles"] = [part(t, tower_obj, "Muzzle", SPHERE, light, (0.3, 0.3, 0.3), pos=(0, 0.6, 0), active=True)]
        f["chainDisplayTime"] = 0.3
for (kind, name, cls, shell, c, mesh, s) in TOWERS:
    if kind == 0:
        continue  # the existing BoltTower, its script set below
    m = material(name.lower(), c)
    use = pick(cls, "BaseTower")
    sc = base_tower if use == "BaseTower" else script(use)
    CONTAINER.append(("towers/" + name.lower(), nid[0] + 1))
    go, t, mf, mr, mb = rid(), rid(), rid(), rid(), rid()
    R.append({"class": "GameObject", "id": go, "fields": {"m_Name": name, "m_IsActive": True, "m_Component": [[4, t], [33, mf], [23, mr], [114, mb]]}})
    R.append({"class": "Transform", "id": t, "fields": {"m_GameObject": go, "m_LocalScale": {"x": s, "y": s, "z": s}}})
    R.append({"class": "MeshFilter", "id": mf, "fields": {"m_GameObject": go, "m_Mesh": {"file": 1, "id": mesh}}})
    R.append({"class": "MeshRenderer", "id": mr, "fields": {"m_GameObject": go, "m_Enabled": 1, "m_Materials": [m]}})
    f = {"m_GameObject": go, "m_Enabled": 1, "m_Script": sc, "kind": kind}
    if shell: f["projectileKey"] = shell
    tower_obj = {"class": "Transform", "id": t, "fields": {"m_GameObject": go, "m_LocalScale": {"x": s, "y": s, "z": s}}}
    R[-3] = tower_obj
    R.append({"class": "MonoBehaviour", "id": mb, "fields": f})
    if use == cls:
        tower_parts(cls, t, tower_obj, f, c)

# Shells: name, class, fallback, colour, scale, extra.
SHELLS = [
    ("Splash", "SplashProjectile", "Projectile", col(1, 0.6, 0.2), 0.18, {}),
    ("Area", "AreaEffectProjectile", "Projectile", col(0.7, 0.4, 0.15), 0.2, {"leadDistance": 0.5}),
    ("Homing", "HomingProjectile", "Projectile", col(1, 1, 0.5), 0.12, {}),
    ("Venom", "DamageOverTimeProjectile", "Projectile", col(0.5, 1, 0.3), 0.15, {}),
]
for (name, cls, fb, c, s, extra) in SHELLS:
    m = material("shell" + name.lower(), c)
    use = pick(cls, fb)
    sc = 1300 if use == "Projectile" else script(use)
    CONTAINER.append(("shells/" + name.lower(), nid[0] + 1))
    go, t, mf, mr, mb = rid(), rid(), rid(), rid(), rid()
    R.append({"class": "GameObject", "id": go, "fields": {"m_Name": name, "m_IsActive": True, "m_Component": [[4, t], [33, mf], [23, mr], [114, mb]]}})
    R.append({"class": "Transform", "id": t, "fields": {"m_GameObject": go, "m_LocalScale": {"x": s, "y": s, "z": s}}})
    R.append({"class": "MeshFilter", "id": mf, "fields": {"m_GameObject": go, "m_Mesh": {"file": 1, "id": SPHERE}}})
    R.append({"class": "MeshRenderer", "id": mr, "fields": {"m_GameObject": go, "m_Enabled": 1, "m_Materials": [m]}})
    f = {"m_GameObject": go, "m_Enabled": 1, "m_Script": sc, "speed": 2, "scale": s}
    if use == cls: f.update(extra)
    R.append({"class": "MonoBehaviour", "id": mb, "fields": f})

# Weapons: the links between two towers, a flat bar the weapon stretches.
WEAPONS = [("HoldLink", "HoldLinkWeapon", col(0.5, 0.7, 1)), ("DamageLink", "DamageLinkWeapon", col(0.85, 0.3, 1))]
for wkind, (name, cls, c) in enumerate(WEAPONS):
    m = material("weapon" + name.lower(), c)
    use = pick(cls, "TowerWeaponBase")
    sc = script(use)
    CONTAINER.append(("weapon/" + name.lower(), nid[0] + 1))
    go, t, mf, mr, mb = rid(), rid(), rid(), rid(), rid()
    R.append({"class": "GameObject", "id": go, "fields": {"m_Name": name, "m_IsActive": True, "m_Component": [[4, t], [33, mf], [23, mr], [114, mb]]}})
    R.append({"class": "Transform", "id": t, "fields": {"m_GameObject": go, "m_LocalScale": {"x": 1, "y": 0.08, "z": 0.08}}})
    R.append({"class": "MeshFilter", "id": mf, "fields": {"m_GameObject": go, "m_Mesh": {"file": 1, "id": CUBE}}})
    R.append({"class": "MeshRenderer", "id": mr, "fields": {"m_GameObject": go, "m_Enabled": 1, "m_Materials": [m]}})
    R.append({"class": "MonoBehaviour", "id": mb, "fields": {"m_GameObject": go, "m_Enabled": 1, "m_Script": sc, "kind": wkind}})


GEN_MIN = 2000
def rewrite(path, objs, edits=()):
    lines = open(path).read().split("\n")
    out = []
    for l in lines:
        m = re.match(r'^    \{"class": "[^"]+", "id": (\d+),', l)
        if m and GEN_MIN <= int(m.group(1)) < 5000:  # from 5000: Tools/hud-content.py's
            continue
        out.append(l)
    # the list's end
    end = max(i for i, l in enumerate(out) if l.strip() == "]")
    last = end - 1
    while not out[last].strip():
        last -= 1
    out[last] = out[last].rstrip().rstrip(",")
    new = [line(o) for o in objs]
    if new:
        out[last] += ","
        out = out[:last + 1] + [n + "," for n in new[:-1]] + [new[-1]] + out[last + 1:]
    text = "\n".join(out)
    for a, b in edits:
        if a not in text and b not in text:
            raise SystemExit("edit target missing in %s: %s" % (path, a[:80]))
        text = text.replace(a, b)
    open(path, "w").write(text)

def edit_objects(path, changes):
    """changes: id -> function(obj) modifying it in place."""
    lines = open(path).read().split("\n")
    for i, l in enumerate(lines):
        m = re.match(r'^    (\{"class": "[^"]+", "id": (\d+),.*\}\}),?$', l)
        if m and int(m.group(2)) in changes:
            obj = json.loads(m.group(1))
            changes[int(m.group(2))](obj)
            comma = "," if l.rstrip().endswith(",") else ""
            lines[i] = line(obj) + comma
    open(path, "w").write("\n".join(lines))

RES = os.path.join(ROOT, "Content/Game/Data/resources.json")
LEVEL = os.path.join(ROOT, "Content/Game/Data/level.json")

# The bolt tower is kind 0's plain-shot tower.
def bolt(o):
    o["fields"]["m_Script"] = script(pick("PlainShotTower", "BaseTower")) if pick("PlainShotTower", "BaseTower") != "BaseTower" else 1400
# The scene dimmer's shader: Demo/Color scaled by the dimmer's two properties.
DIM_SHADER = rid()
R.append({"class": "Shader", "id": DIM_SHADER, "source": "../../Shaders/Demo-Dim.shader"})
rewrite(RES, R)
edit_objects(RES, {1414: bolt})
# the bolt's script may have been made after the rewrite
rewrite(RES, R)

# ---------------- level.json ----------------
L = []
lid = [2000]
def lnew():
    lid[0] += 1
    return lid[0]
lscripts = {}
def lscript(name, assembly="Game.dll"):
    if name not in lscripts:
        i = lnew()
        lscripts[name] = i
        L.append({"class": "MonoScript", "id": i, "fields": {"m_Name": name, "m_ClassName": name, "m_Namespace": "Game", "m_AssemblyName": assembly}})
    return lscripts[name]

# New build slots: tile transform, name, local position, neighbour names.
SLOTS1 = [("slot4", (-3.2, 0.2)), ("slot5", (3.2, 0.2)), ("slot6", (-2.4, -2.4)), ("slot7", (2.4, -2.4))]
SLOTS2 = [("slot2", (-6.0, 1.9)), ("slot3", (-3.0, 3.6)), ("slot4", (-1.5, 3.0))]
slot_ids = {}
def add_slot(tile_t, tile_key, name, pos):
    go, t, mb, bc = lnew(), lnew(), lnew(), lnew()
    L.append({"class": "GameObject", "id": go, "fields": {"m_Name": name, "m_IsActive": True, "m_Component": [[4, t], [114, mb], [65, bc]]}})
    L.append({"class": "Transform", "id": t, "fields": {"m_GameObject": go, "m_LocalPosition": {"x": pos[0], "y": pos[1], "z": 10}, "m_Father": tile_t}})
    beh = {"class": "MonoBehaviour", "id": mb, "fields": {"m_GameObject": go, "m_Enabled": 1, "m_Script": 40}}
    L.append(beh)
    L.append({"class": "BoxCollider", "id": bc, "fields": {"m_GameObject": go, "m_Enabled": 1, "m_Size": {"x": 0.8, "y": 0.8, "z": 0.2}}})
    slot_ids[(tile_key, name)] = (t, mb, beh)
for n, p in SLOTS1: add_slot(260, 1, n, p)
for n, p in SLOTS2: add_slot(371, 2, n, p)
slot_ids[(1, "slot1")] = (351, 352, None)
slot_ids[(1, "slot2")] = (355, 356, None)
slot_ids[(1, "slot3")] = (359, 360, None)
slot_ids[(2, "slot1")] = (375, 376, None)
# Link neighbours: slot1-slot4 (the link towers), slot2-slot5 (the beam towers).
NEIGH = {(1, "slot1"): [(1, "slot4")], (1, "slot4"): [(1, "slot1")], (1, "slot2"): [(1, "slot5")], (1, "slot5"): [(1, "slot2")]}
for k, ns in NEIGH.items():
    beh = slot_ids[k][2]
    if beh is not None:
        beh["fields"]["neighbours"] = [slot_ids[n][1] for n in ns]
def neigh_edit(key):
    def f(o):
        o["fields"]["neighbours"] = [slot_ids[n][1] for n in NEIGH[key]]
    return f

# The run's table: (tile, slot) -> kind for level index 4.
RUN = [((1, "slot1"), 3), ((1, "slot4"), 3), ((1, "slot2"), 7), ((1, "slot5"), 7), ((1, "slot3"), 4),
       ((1, "slot6"), 6), ((1, "slot7"), 5), ((2, "slot1"), 0), ((2, "slot2"), 1), ((2, "slot3"), 2), ((2, "slot4"), 8)]
OLD = [(1, "slot1"), (1, "slot2"), (1, "slot3"), (2, "slot1")]
table_slots = OLD + [k for k, _ in RUN if k not in OLD]
run_kinds = dict(RUN)

def tile_children(extra):
    def f(o):
        ch = [c for c in o["fields"]["m_Children"] if c < GEN_MIN]
        o["fields"]["m_Children"] = ch + extra
    return f

def enemy_manager(o):
    k = [{"prefabName": "Walker", "id": 1, "type": 0, "poolSize": 20}, {"prefabName": "Runner", "id": 2, "type": 1, "poolSize": 20}]
    for (name, kid, etype, cls, c, scale, pool, extra) in ENEMIES:
        k.append({"prefabName": name, "id": kid, "type": etype, "poolSize": pool})
    o["fields"]["kinds"] = k
    # Start markers: the burrower's (type 12) and its relocations, the summoner's (type 15), the tower stunner's (22).
    o["fields"]["type12Markers"] = [512, 522]
    o["fields"]["type15Markers"] = [522, 512, 522]
    o["fields"]["type22Marker"] = 512
    o["fields"]["stepDelay"] = 0.5

spawner_script = lscript("PrefabSpawner")
spawner_id = 2999
def tower_manager_object(o):
    comps = [c for c in o["fields"]["m_Component"] if c[1] < GEN_MIN]
    o["fields"]["m_Component"] = comps + [[114, spawner_id]]
L.append({"class": "MonoBehaviour", "id": spawner_id, "fields": {"m_GameObject": 690, "m_Enabled": 1, "m_Script": spawner_script, "prefabNames": ["DamageLink", "HoldLink"], "countPerPrefab": 4}})
def tower_manager(o):
    o["fields"]["towerPrefabNames"] = [t[1] for t in TOWERS]
    o["fields"]["towerKinds"] = 9

def levels_manager(o):
    o["fields"]["levelNames"] = o["fields"]["levelNames"][:1] + ["Level02", "Level03", "Level03", "Level03"]
def tile_manager(o):
    lay = o["fields"]["layouts"][:4]
    lay.append({"tiles": [261, 372, 460], "levelData": {"file": 2, "id": 613}})
    o["fields"]["layouts"] = lay
def combat_player(o):
    o["fields"]["slots"] = [slot_ids[k][1] for k in table_slots]
    o["fields"]["kinds"] = [0 for _ in table_slots]
    o["fields"]["runLevel"] = 4
    o["fields"]["runKinds"] = [run_kinds.get(k, -1) for k in table_slots]
    # The boost while the towers stand, then the rewind once the last wave has begun (one wave back: wave 1's record
    # holds the towers), then the others one after the other.
    o["fields"]["powerUpKinds"] = [5, 0, 3, 1, 2, 4]
    o["fields"]["powerUpTimes"] = [1.0, 4.5, 7.0, 10.0, 13.0, 16.0]

# Effect templates the kinds play, beside the ones the scene has.
FX = [2, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19, 20, 25, 31, 32, 33, 41, 60, 61, 62, 63, 64, 65, 69, 70]
LOOPING = {16, 61, 64, 15}
import colorsys
for n, kind in enumerate(FX):
    go, t, ps, pr, mb = lnew(), lnew(), lnew(), lnew(), lnew()
    r, g, b = colorsys.hsv_to_rgb((kind * 0.137) % 1.0, 0.7, 1.0)
    rgba = (255 << 24) | (int(b * 255) << 16) | (int(g * 255) << 8) | int(r * 255)
    loop = kind in LOOPING
    L.append({"class": "GameObject", "id": go, "fields": {"m_Name": "FX%d" % kind, "m_Tag": 20001, "m_IsActive": True, "m_Component": [[4, t], [198, ps], [199, pr], [114, mb]]}})
    L.append({"class": "Transform", "id": t, "fields": {"m_GameObject": go, "m_LocalPosition": {"x": 0, "y": 0, "z": 10}}})
    L.append({"class": "ParticleSystem", "id": ps, "fields": {"m_GameObject": go, "lengthInSec": 0.5, "randomSeed": 200 + kind, "looping": loop, "playOnAwake": False,
        "InitialModule": {"startLifetime": {"scalar": 0.4}, "startSpeed": {"scalar": 1.5}, "startSize": {"scalar": 0.25}, "startColor": {"minMaxState": 0, "maxColor": {"rgba": rgba}}},
        "ShapeModule": {"enabled": True, "type": 0, "radius": 0.15},
        "EmissionModule": {"enabled": True, "rate": {"scalar": 20 if loop else 0}, "m_BurstCount": 0 if loop else 1, "time0": 0, "cnt0": 12}}})
    L.append({"class": "ParticleSystemRenderer", "id": pr, "fields": {"m_GameObject": go, "m_Enabled": True, "m_Materials": [{"file": 1, "id": 10773}]}})
    L.append({"class": "MonoBehaviour", "id": mb, "fields": {"m_GameObject": go, "m_Enabled": 1, "m_Script": 52, "kind": kind, "poolSize": 8}})

# The splitter's two landing places: the first tile's markers, each at its second waypoint.
reg_script = lscript("EnemyTileRegistry")
# The children's own records only keep their spawns from asking in vain.
PLACES = {"tileIndices": [0, 0], "markerIndices": [0, 1], "targetNames": ["Tile1 Path Right 1", "Tile1 Path Left 1"]}
reg_go, reg_t, reg_mb = lnew(), lnew(), lnew()
L.append({"class": "GameObject", "id": reg_go, "fields": {"m_Name": "EnemyTileRegistry", "m_IsActive": True, "m_Component": [[4, reg_t], [114, reg_mb]]}})
L.append({"class": "Transform", "id": reg_t, "fields": {"m_GameObject": reg_go}})
L.append({"class": "MonoBehaviour", "id": reg_mb, "fields": {"m_GameObject": reg_go, "m_Enabled": 1, "m_Script": reg_script,
    "records": [dict(PLACES, enemyKind=9)] + [dict(PLACES, enemyKind=10) for _ in range(2)]}})

# The power-ups: one object per kind (its class, countdown and audio source) and the manager's entries in kind
# order; kinds 1 to 4 are the tile spin, the chained strike, the freeze-all and the extra lives.
POWERUPS = [(0, "Rewind", "RewindPowerUp", {"duration": 1.0, "rewindWaves": 1}),
            (1, "TileSpin", "TileSpinPowerUp", {"duration": 3.0, "spinAngle": 360, "edgeTime": 0.3}),
            (2, "ChainStrike", "ChainStrikePowerUp", {"duration": 3.0, "strikeTime": 0.2, "startDelay": 0.3}),
            (3, "FreezeAll", "FreezeAllPowerUp", {"duration": 3.0, "thawTime": 0.5}),
            (4, "ExtraLives", "ExtraLivesPowerUp", {"duration": 4.0, "expectedFlyerCount": 3, "flightTime": 1.0}),
            (5, "TowerBoost", "TowerBoostPowerUp", {"duration": 4.0, "markerTime": 1.0})]
if "PowerUpManager" in AVAILABLE and all(p[2] in AVAILABLE for p in POWERUPS):
    pu_root, pu_root_t, pu_mgr = lnew(), lnew(), lnew()
    pu_children = []
    entries = []
    pu_mat = lnew()
    L.append({"class": "Material", "id": pu_mat, "fields": {"m_Name": "powerup", "m_Shader": {"file": 2, "id": 740}, "m_SavedProperties": {"m_Colors": [["_Color", col(1, 0.95, 0.6)]]}}})
    def pu_part(parent_t, name, pos, scale, children_list, active=False):
        go, t, mf, mr = lnew(), lnew(), lnew(), lnew()
        L.append({"class": "GameObject", "id": go, "fields": {"m_Name": name, "m_IsActive": active, "m_Component": [[4, t], [33, mf], [23, mr]]}})
        L.append({"class": "Transform", "id": t, "fields": {"m_GameObject": go, "m_Father": parent_t, "m_LocalPosition": {"x": pos[0], "y": pos[1], "z": pos[2]}, "m_LocalScale": {"x": scale, "y": scale, "z": scale}}})
        L.append({"class": "MeshFilter", "id": mf, "fields": {"m_GameObject": go, "m_Mesh": {"file": 1, "id": SPHERE}}})
        L.append({"class": "MeshRenderer", "id": mr, "fields": {"m_GameObject": go, "m_Enabled": 1, "m_Materials": [pu_mat]}})
        children_list.append(t)
        return go
    for kind, name, cls, extra in POWERUPS:
        go, t, mb, timer, audio = lnew(), lnew(), lnew(), lnew(), lnew()
        kids = []
        L.append({"class": "GameObject", "id": go, "fields": {"m_Name": "PowerUp" + name, "m_IsActive": True, "m_Component": [[4, t], [114, mb], [114, timer], [82, audio]]}})
        tf = {"class": "Transform", "id": t, "fields": {"m_GameObject": go, "m_Father": pu_root_t, "m_LocalPosition": {"x": 0, "y": 0, "z": 10}, "m_Children": kids}}
        L.append(tf)
        f = {"m_GameObject": go, "m_Enabled": 1, "m_Script": lscript(cls), "kind": kind}
        f.update(extra)
        if cls == "RewindPowerUp":
            f["handA"] = pu_part(t, "HandA", (-0.4, 4.2, 0), 0.3, kids)
            f["handB"] = pu_part(t, "HandB", (0.4, 4.2, 0), 0.3, kids)
        if cls == "ExtraLivesPowerUp":
            f["flyers"] = [pu_part(t, "Flyer%d" % i, (0, -3, 0), 0.2, kids) for i in range(3)]
        if cls == "ChainStrikePowerUp":
            f["strikeSource"] = pu_part(t, "StrikeSource", (0, 4.5, 0), 0.2, kids, active=True)
        L.append({"class": "MonoBehaviour", "id": mb, "fields": f})
        L.append({"class": "MonoBehaviour", "id": timer, "fields": {"m_GameObject": go, "m_Enabled": 1, "m_Script": 21}})
        L.append({"class": "AudioSource", "id": audio, "fields": {"m_GameObject": go, "m_Enabled": 1, "m_PlayOnAwake": False}})
        pu_children.append(t)
        entries.append({"powerUp": mb, "nameKey": "PowerUp%sName" % name, "descriptionKey": "PowerUp%sDescription" % name,
                        "iconPath": "", "altIconPath": "", "price": 10, "unlockLevel": 1})
    L.append({"class": "GameObject", "id": pu_root, "fields": {"m_Name": "PowerUpManager", "m_IsActive": True, "m_Component": [[4, pu_root_t], [114, pu_mgr]]}})
    L.append({"class": "Transform", "id": pu_root_t, "fields": {"m_GameObject": pu_root, "m_Children": pu_children}})
    L.append({"class": "MonoBehaviour", "id": pu_mgr, "fields": {"m_GameObject": pu_root, "m_Enabled": 1, "m_Script": lscript("PowerUpManager"), "entries": entries}})

# The scene dimmer: the turnable tile and the defended target dim behind an overlay, whose banner shows meanwhile.
if "SceneDimmer" in AVAILABLE:
    dim_script = lscript("SceneDimmer")
    ban_m = lnew()
    L.append({"class": "Material", "id": ban_m, "fields": {"m_Name": "dimbanner", "m_Shader": {"file": 2, "id": 740}, "m_SavedProperties": {"m_Colors": [["_Color", col(0.15, 0.15, 0.2)]]}}})
    ban_go, ban_t, ban_mf, ban_mr = lnew(), lnew(), lnew(), lnew()
    L.append({"class": "GameObject", "id": ban_go, "fields": {"m_Name": "DimBanner", "m_IsActive": False, "m_Component": [[4, ban_t], [33, ban_mf], [23, ban_mr]]}})
    L.append({"class": "Transform", "id": ban_t, "fields": {"m_GameObject": ban_go, "m_LocalPosition": {"x": 0, "y": 4.2, "z": 9}, "m_LocalScale": {"x": 5, "y": 0.6, "z": 1}}})
    L.append({"class": "MeshFilter", "id": ban_mf, "fields": {"m_GameObject": ban_go, "m_Mesh": {"file": 1, "id": QUAD}}})
    L.append({"class": "MeshRenderer", "id": ban_mr, "fields": {"m_GameObject": ban_go, "m_Enabled": 1, "m_Materials": [ban_m]}})
    dim_go, dim_t, dim_mb = lnew(), lnew(), lnew()
    L.append({"class": "GameObject", "id": dim_go, "fields": {"m_Name": "SceneDimmer", "m_IsActive": True, "m_Component": [[4, dim_t], [114, dim_mb]]}})
    L.append({"class": "Transform", "id": dim_t, "fields": {"m_GameObject": dim_go}})
    L.append({"class": "MonoBehaviour", "id": dim_mb, "fields": {"m_GameObject": dim_go, "m_Enabled": 1, "m_Script": dim_script,
        "dimmedObjects": [455, 223], "overlayObjects": [ban_go],
        "dimShaders": [{"file": 2, "id": DIM_SHADER}, {"file": 2, "id": DIM_SHADER}],
        "normalShaders": [{"file": 2, "id": 740}, {"file": 2, "id": 740}], "primaryTarget": 0.5, "secondaryTarget": 0.5}})

rewrite(LEVEL, L)
changes = {229: enemy_manager, 690: tower_manager_object, 692: tower_manager, 119: levels_manager, 258: tile_manager,
           592: combat_player,
           260: tile_children([slot_ids[(1, n)][0] for n, _ in SLOTS1]),
           371: tile_children([slot_ids[(2, n)][0] for n, _ in SLOTS2]),
           352: neigh_edit((1, "slot1")), 356: neigh_edit((1, "slot2"))}
edit_objects(LEVEL, changes)
print("classes in use:", sorted(set(scripts) | set(lscripts)))

START = os.path.join(ROOT, "Content/Game/Data/start.json")
t = open(START).read()
t = re.sub(r',\s*\["[a-z0-9/_]+", \{"file": 2, "id": (?:[2-9]\d{3})\}\]', "", t)
t = t.replace('["level03", {"file": 2, "id": 612}],', '["level03", {"file": 2, "id": 612}], ["level04", {"file": 2, "id": 613}],', 1) if '"level04"' not in t else t
add = "".join(',\n      ["%s", {"file": 2, "id": %d}]' % (n, i) for n, i in CONTAINER)
t = t.replace('["towers/bolttower", {"file": 2, "id": 1410}]', '["towers/bolttower", {"file": 2, "id": 1410}]' + add, 1)
open(START, "w").write(t)
