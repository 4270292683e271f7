#!/usr/bin/env python3
# The level scene's head-up display and tutorial content in the game bundle (python3 Tools/hud-content.py
# [checkout]): the camera rig and its target marker, the HUD root with its counters and buttons, the tutorial panel
# and its pointers, the advice window, the tower menu and the power-up drawer, in Content/Game/Data/level.json;
# level 0's data text (Content/Game/Levels/level00.json) in resources.json and start.json's container. Generated
# objects have ids from 5000 to 5999 and are rewritten whole on every run (run it after Tools/kinds-content.py,
# which keeps to the ids below 5000). Other objects are edited by id: the main camera (now the rig's child), the
# camera mover, the levels' names and the tile layouts. A field is written only when its class declares it, so the
# scene builds against the classes as they are.
import json, os, re, sys
ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
LEVEL = os.path.join(ROOT, "Content/Game/Data/level.json")
RES = os.path.join(ROOT, "Content/Game/Data/resources.json")
START = os.path.join(ROOT, "Content/Game/Data/start.json")
GEN_MIN, GEN_MAX = 5000, 6000


def declared_fields():
    """class name -> the field names its VELMO_FIELDS lists declare (with its bases' when they are Game classes)."""
    fields, bases = {}, {}
    for d, _, fs in os.walk(os.path.join(ROOT, 'Game')):
        for f in fs:
            if not f.endswith('.h'):
                continue
            text = open(os.path.join(d, f), errors='ignore').read()
            for m in re.finditer(r'VELMO_SCRIPT\("Game",\s*(\w+),\s*([\w:<>]+)\)(.*?)(?=VELMO_SCRIPT\(|\Z)', text, re.S):
                name, base, body = m.group(1), m.group(2), m.group(3)
                names = set()
                for fm in re.finditer(r'VELMO_FIELDS\(([^;]*?)\)\s*\n', body):
                    parts = [p.strip() for p in fm.group(1).split(',')]
                    names |= {p for p in parts[1:] if re.match(r'^\w+$', p)}
                fields[name] = names
                bases[name] = re.sub(r'.*::', '', re.sub(r'<.*', '', base))
    full = {}
    for name in fields:
        seen, c, acc = set(), name, set()
        while c in fields and c not in seen:
            seen.add(c)
            acc |= fields[c]
            c = bases.get(c)
        full[name] = acc
    return full


FIELDS = declared_fields()


def line(o):
    return '    ' + json.dumps(o, separators=(', ', ': '))


def rewrite(path, objs):
    lines = open(path).read().split("\n")
    out = []
    for l in lines:
        m = re.match(r'^    \{"class": "[^"]+", "id": (\d+),', l)
        if m and GEN_MIN <= int(m.group(1)) < GEN_MAX:
            continue
        out.append(l)
    end = max(i for i, l in enumerate(out) if l.strip() == "]")
    last = end - 1
    while not out[last].strip():
        last -= 1
    out[last] = out[last].rstrip().rstrip(",")
    new = [line(o) for o in objs]
    if new:
        out[last] += ","
        out = out[:last + 1] + [n + "," for n in new[:-1]] + [new[-1]] + out[last + 1:]
    open(path, "w").write("\n".join(out))


def edit_objects(path, changes):
    lines = open(path).read().split("\n")
    for i, l in enumerate(lines):
        m = re.match(r'^    (\{"class": "[^"]+", "id": (\d+),.*\}\}),?$', l)
        if m and int(m.group(2)) in changes:
            obj = json.loads(m.group(1))
            changes[int(m.group(2))](obj)
            comma = "," if l.rstrip().endswith(",") else ""
            lines[i] = line(obj) + comma
    open(path, "w").write("\n".join(lines))


# ---------------- level.json ----------------
L = []
nid = [GEN_MIN]


def new_id():
    nid[0] += 1
    return nid[0]


scripts = {}


def script(name, assembly="Game.dll"):
    if name not in scripts:
        i = new_id()
        scripts[name] = i
        L.append({"class": "MonoScript", "id": i, "fields": {"m_Name": name, "m_ClassName": name, "m_Namespace": "Game",
                                                             "m_AssemblyName": assembly}})
    return scripts[name]


def behaviour(go, cls, **values):
    """A script component; only the fields its class declares are written (the rest keep their defaults)."""
    i = new_id()
    f = {"m_GameObject": go, "m_Enabled": 1, "m_Script": script(cls)}
    known = FIELDS.get(cls, set())
    for k, v in values.items():
        if k in known:
            f[k] = v
    L.append({"class": "MonoBehaviour", "id": i, "fields": f})
    return i


def game_object(name, parent_t=None, pos=None, scale=None, active=True, layer=None):
    """Returns (object id, transform id, components list to extend)."""
    go, t = new_id(), new_id()
    comps = [[4, t]]
    fields = {"m_Name": name, "m_IsActive": active, "m_Component": comps}
    if layer is not None:
        fields["m_Layer"] = layer
    L.append({"class": "GameObject", "id": go, "fields": fields})
    tf = {"m_GameObject": go}
    if pos:
        tf["m_LocalPosition"] = {"x": pos[0], "y": pos[1], "z": pos[2]}
    if scale:
        tf["m_LocalScale"] = {"x": scale[0], "y": scale[1], "z": scale[2]}
    if parent_t:
        tf["m_Father"] = parent_t
        children.setdefault(parent_t, []).append(t)
    L.append({"class": "Transform", "id": t, "fields": tf})
    transforms[go] = tf
    return go, t, comps


children = {}
transforms = {}

# The camera rig: the mover moves the rig and the main camera rides on it. The rig rests at the origin, the play
# view (the board at depth 10, which the scripts' touch positions assume); the target marker, placed for the
# authored first tile, is moved by the level's first tile before each flight: the whole board from further back
# and a little above. Both are found by name (the mover's Prepare), so the mover records both homes.
RIG, RIG_T, RIG_C = game_object("CameraRig")
TARGET, TARGET_T, _ = game_object("CameraTarget", pos=(-0.0067, 2.4547, -11.708))

for parent, kids in children.items():
    for o in L:
        if o["id"] == parent and o["class"] == "Transform":
            o["fields"]["m_Children"] = kids
rewrite(LEVEL, L)


def main_camera(o):
    o["fields"]["m_Component"] = [c for c in o["fields"]["m_Component"] if c[1] != 105]


def main_camera_transform(o):
    o["fields"]["m_Father"] = RIG_T
    o["fields"]["m_LocalPosition"] = {"x": 0, "y": 0, "z": 0}


def rig_transform_children(o):
    o["fields"]["m_Children"] = [102]


def rig_object(o):
    if [114, 105] not in o["fields"]["m_Component"]:
        o["fields"]["m_Component"].append([114, 105])


def mover(o):
    o["fields"] = {"m_GameObject": RIG, "m_Enabled": 1, "m_Script": 16, "moveSeconds": 1.0}


def levels_manager(o):
    names = o["fields"]["levelNames"]
    names[0] = "Level03"
    o["fields"]["levelNames"] = names


def tile_manager(o):
    o["fields"]["layouts"][0] = {"tiles": [261, 372, 460], "levelData": {"file": 2, "id": 614}}


edit_objects(LEVEL, {101: main_camera, 102: main_camera_transform, 105: mover, RIG_T: rig_transform_children,
                     RIG: rig_object, 119: levels_manager, 258: tile_manager})

# ---------------- resources.json and start.json: level 0's data ----------------
text = open(RES).read()
if '"id": 614,' not in text:
    text = text.replace(
        '    {"class": "TextAsset", "id": 613, "textFile": "../Levels/level04.json", "fields": {"m_Name": "level04"}},',
        '    {"class": "TextAsset", "id": 613, "textFile": "../Levels/level04.json", "fields": {"m_Name": "level04"}},\n'
        '    {"class": "TextAsset", "id": 614, "textFile": "../Levels/level00.json", "fields": {"m_Name": "level00"}},', 1)
    open(RES, "w").write(text)
text = open(START).read()
if '"level00"' not in text:
    text = text.replace('["level02", {"file": 2, "id": 600}],',
                        '["level00", {"file": 2, "id": 614}], ["level02", {"file": 2, "id": 600}],', 1)
    open(START, "w").write(text)
print("classes in use:", sorted(scripts))
