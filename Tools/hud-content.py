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
                    # The flags come first; a list the scene does not store is left out.
                    flags = parts[0]
                    k = 1
                    while k < len(parts) and not re.match(r'^\w+$', parts[k]):
                        flags += parts[k]
                        k += 1
                    if 'NotSerialized' in flags:
                        continue
                    names |= {p for p in parts[k:] if re.match(r'^\w+$', p)}
                assemblies[name] = 'Sprites.dll' if os.sep + 'Sprites' + os.sep in os.path.join(d, f) else 'Game.dll'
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


assemblies = {}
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


def script(name, assembly=None):
    assembly = assembly or assemblies.get(name, "Game.dll")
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

# ---- resources.json: the HUD's font and its colours ----
RL = []
rnid = [GEN_MIN]


def res_id():
    rnid[0] += 1
    return rnid[0]


FONT_TEXTURE = res_id()
RL.append({"class": "Texture2D", "id": FONT_TEXTURE, "png": "SpriteFont.png", "fields": {"m_Name": "SpriteFont"}})
FONT_MATERIAL = res_id()
RL.append({"class": "Material", "id": FONT_MATERIAL, "fields": {"m_Name": "hud text", "m_Shader": {"file": 1, "id": 10753},
                                                             "m_SavedProperties": {"m_TexEnvs": [["_MainTex", {"m_Texture": FONT_TEXTURE}]]}}})
colours = {}


def colour(name, r, g, b):
    if name not in colours:
        i = res_id()
        RL.append({"class": "Material", "id": i, "fields": {"m_Name": "hud " + name, "m_Shader": 740, "m_SavedProperties": {
            "m_Colors": [["_Color", {"r": r, "g": g, "b": b, "a": 1}]]}}})
        colours[name] = i
    return {"file": 2, "id": colours[name]}


QUAD = {"file": 1, "id": 10210}


def quad(name, parent_t, pos, size, material, active=True, collider=False):
    go, t, comps = game_object(name, parent_t, pos=pos, scale=(size[0], size[1], 1), active=active)
    mf, mr = new_id(), new_id()
    comps += [[33, mf], [23, mr]]
    L.append({"class": "MeshFilter", "id": mf, "fields": {"m_GameObject": go, "m_Mesh": QUAD}})
    L.append({"class": "MeshRenderer", "id": mr, "fields": {"m_GameObject": go, "m_Enabled": 1, "m_Materials": [material]}})
    if collider:
        c = new_id()
        comps.append([65, c])
        L.append({"class": "BoxCollider", "id": c, "fields": {"m_GameObject": go, "m_Enabled": 1,
                                                            "m_Size": {"x": 1, "y": 1, "z": 0.1}}})
    return go, t, comps


def text(name, parent_t, pos, words, size=12, active=True, tint=None):
    """A bitmap-text sprite in the HUD's font; returns (object, transform, the MeshTextSprite component)."""
    go, t, comps = game_object(name, parent_t, pos=pos, scale=(size, size, 1), active=active)
    mf, mr = new_id(), new_id()
    comps += [[33, mf], [23, mr]]
    L.append({"class": "MeshFilter", "id": mf, "fields": {"m_GameObject": go}})
    L.append({"class": "MeshRenderer", "id": mr, "fields": {"m_GameObject": go, "m_Enabled": 1,
                                                           "m_Materials": [{"file": 2, "id": FONT_MATERIAL}]}})
    values = {"font": FONT, "text": words}
    if tint:
        values["color"] = {"r": tint[0], "g": tint[1], "b": tint[2], "a": 1}
    sprite = behaviour(go, "MeshTextSprite", **values)
    comps.append([114, sprite])
    return go, t, sprite


# The HUD's camera: orthographic, one unit a point of the 320 x 480 screen, far to the side of the board so the
# level's camera never sees the HUD, drawn over the level (depth only cleared).
HUD_CAMERA, HUD_CAMERA_T, HUD_CAMERA_C = game_object("HudCamera", pos=(1000, 0, 0))
cam = new_id()
HUD_CAMERA_C.append([20, cam])
L.append({"class": "Camera", "id": cam, "fields": {"m_GameObject": HUD_CAMERA, "m_Enabled": 1, "m_ClearFlags": 3,
                                                  "near clip plane": 0.3, "far clip plane": 100, "orthographic": True,
                                                  "orthographic size": 240, "m_Depth": 1, "m_RenderingPath": 1}})
FONT_OBJECT, _, FONT_C = game_object("HudFont")
FONT = behaviour(FONT_OBJECT, "MeshTextFont", material={"file": 2, "id": FONT_MATERIAL}, bitmapFont={"jsonFile": "SpriteFont.json"})
FONT_C.append([114, FONT])

# The HUD root, its counters and buttons (points from the screen's centre, y up).
HUD, HUD_T, _ = game_object("Hud", HUD_CAMERA_T, pos=(0, 0, 10))
coins_panel = quad("CoinsPanel", HUD_T, (-112, 222, 1), (84, 26), colour("panel", 0.12, 0.1, 0.2))
_, _, COINS_LABEL = text("CoinsLabel", HUD_T, (-112, 222, 0), "0")
lives_panel = quad("LivesPanel", HUD_T, (0, 222, 1), (70, 26), colour("lives", 0.45, 0.08, 0.1))
_, _, LIVES_LABEL = text("LivesLabel", HUD_T, (0, 222, 0), "20")
wave_panel = quad("WavePanel", HUD_T, (112, 222, 1), (84, 26), colour("panel", 0.12, 0.1, 0.2))
_, _, WAVE_LABEL = text("WaveLabel", HUD_T, (112, 222, 0), "1/2")
NEXT_WAVE = quad("NextWaveButton", HUD_T, (-128, 160, 0), (40, 40), colour("next wave", 0.95, 0.45, 0.1), collider=True)
OVERLAY_FRAME = quad("OverlayFrame", HUD_T, (128, -204, 1), (56, 56), colour("frame", 0.9, 0.9, 0.95))
OVERLAY = quad("OverlayButton", HUD_T, (128, -204, 0), (46, 46), colour("overlay", 0.2, 0.45, 0.95), collider=True)
POWER_UPS = quad("PowerUpsButton", HUD_T, (-128, -204, 0), (46, 46), colour("power-ups", 0.6, 0.2, 0.8), collider=True)
ENEMY_POPUP = quad("EnemyPopup", HUD_T, (0, 150, 0), (120, 44), colour("popup", 0.95, 0.85, 0.4), active=False, collider=True)
COVER, _, _ = game_object("Cover", HUD_CAMERA_T, active=False)
PAUSE_HEADER = quad("PauseHeader", HUD_CAMERA_T, (0, 120, 10), (200, 40), colour("panel", 0.12, 0.1, 0.2), active=False)
pause_items = [quad("Pause" + n, HUD_CAMERA_T, (0, y, 10), (160, 36), colour("pause", 0.3, 0.3, 0.4), active=False, collider=True)[0]
               for n, y in (("Resume", 50), ("Catalog", 0), ("Leave", -50))]

# The tutorial's panel and pointers (the panel controller moves the pointers over the HUD's plane).
PANEL, PANEL_T, _ = quad("TutorialPanel", HUD_CAMERA_T, (0, 160, 10), (300, 64), colour("hint", 0.98, 0.93, 0.75), active=False)
# The text rides on the panel (shown and hidden with it), scaled back to 11 points against the panel's own scale.
_, PANEL_TEXT_T, PANEL_TEXT = text("TutorialText", PANEL_T, (0, 0, -0.01), "", size=11, tint=(0.25, 0.12, 0.05))
transforms_scale = transforms[[o for o in L if o.get("id") == PANEL_TEXT_T][0]["fields"]["m_GameObject"]]
transforms_scale["m_LocalScale"] = {"x": 11 / 300, "y": 11 / 64, "z": 1}
HAND = quad("Hand", HUD_CAMERA_T, (0, 0, 9), (22, 22), colour("hand", 1.0, 0.85, 0.1), active=False, collider=True)
CONTENT_POINTER = quad("ContentPointer", HUD_CAMERA_T, (0, 0, 9), (22, 22), colour("hand", 1.0, 0.85, 0.1), active=False, collider=True)
POWER_UP_ARROW = quad("PowerUpArrow", HUD_CAMERA_T, (-128, -160, 9), (20, 30), colour("hand", 1.0, 0.85, 0.1), active=False)
ROTATE_HINT = quad("RotateHint", HUD_CAMERA_T, (0, -60, 9), (60, 20), colour("hand", 1.0, 0.85, 0.1), active=False)

# The tower menu: its container with the option the menu clones (an icon quad, its price below), and the power-up
# drawer: the drawer that moves, with the drawer's root under it.
MENU, MENU_T, _ = game_object("TowerMenu", HUD_CAMERA_T, pos=(0, 0, 8))
OPTION, OPTION_T, OPTION_C = quad("TowerOption", MENU_T, (0, 0, 0), (36, 36), colour("option", 0.25, 0.2, 0.35), collider=True)
_, _, OPTION_PRICE = text("TowerOptionPrice", MENU_T, (0, -26, -0.01), "10", size=10)
OPTION_SLOT = behaviour(OPTION, "TowerOptionSlot", priceLabel=OPTION_PRICE, menu=340)
OPTION_C.append([114, OPTION_SLOT])
DRAWER, DRAWER_T, _ = quad("PowerUpDrawer", HUD_CAMERA_T, (-128, -150, 10), (52, 80), colour("drawer", 0.35, 0.25, 0.5))
DRAWER_ROOT, DRAWER_ROOT_T, _ = game_object("DrawerRoot", DRAWER_T)

for parent, kids in children.items():
    for o in L:
        if o["id"] == parent and o["class"] == "Transform":
            o["fields"]["m_Children"] = kids


def give(component_id, **values):
    """Fields for a scene component that is not generated (by id), kept to what its class declares."""
    pending[component_id] = values


pending = {}
give(238, cls="CoinsCounter", label=COINS_LABEL, pulseScale=1.3, pulseDuration=0.15)
give(244, cls="GameScreen", hudRoot=HUD, hudItems=[coins_panel[0], lives_panel[0], wave_panel[0], NEXT_WAVE[0], POWER_UPS[0], OVERLAY[0]],
     pauseItems=pause_items, powerUpsButton=POWER_UPS[0], coverPanel=COVER, overlayButton=OVERLAY[0],
     pauseHeader=PAUSE_HEADER[0], nextWaveButton=NEXT_WAVE[0], overlayButtonFrame=OVERLAY_FRAME[0],
     panelController=247, adviceManager=250, enemyPopup=ENEMY_POPUP[0], waveText=WAVE_LABEL, livesText=LIVES_LABEL,
     livesWarning=lives_panel[1], popupShowSeconds=4.0, livesPulseScale=1.3, livesPulseSeconds=0.3)
give(247, cls="PanelController", panel=PANEL, panelAnimationSource=PANEL, panelText=PANEL_TEXT, hudCamera=HUD_CAMERA, hand=HAND[0],
     contentPointer=CONTENT_POINTER[0], nextWaveButton=NEXT_WAVE[0], gameScreen=244, powerUpArrow=POWER_UP_ARROW[0],
     rotateHint=ROTATE_HINT[0], nextWaveHintDelay=3.0, killsBeforeUpgrade=2, powerUpHintWave=1, powerUpHintDelay=3.0,
     rotateHintDelay=10.0, sellHintWave=2)
give(340, cls="TowerPopupMenu", guiCamera=HUD_CAMERA, menuCamera=cam, container=MENU_T, panelRoot=MENU_T,
     templateItem=OPTION_SLOT, capacity=9)
give(341, cls="PowerUpDrawer", root=DRAWER_ROOT_T, moveDuration=0.3, capacity=6)


def scene_fields(o):
    values = pending[o["id"]]
    known = FIELDS.get(values["cls"], set())
    for k, v in values.items():
        if k != "cls" and k in known:
            o["fields"][k] = v


rewrite(LEVEL, L)
rewrite(RES, RL)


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


changes = {101: main_camera, 102: main_camera_transform, 105: mover, RIG_T: rig_transform_children,
           RIG: rig_object, 119: levels_manager, 258: tile_manager}
changes.update({i: scene_fields for i in pending})
edit_objects(LEVEL, changes)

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
