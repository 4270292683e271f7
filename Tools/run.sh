#!/usr/bin/env bash
# Installs what is missing, builds the engine and the demo bundles, runs the
# texture demo (velmo-texdemo), the shader tool (velmo-shader), the mesh demo
# (velmo-meshdemo), the download demo (velmo-fetch) and the player command
# headless (its options pass through: velmo --help).
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$VELMO_ROOT/Tools/setup.sh"
configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$VELMO_ROOT/build" -j "$JOBS" --target velmo velmo-fetch velmo-texdemo velmo-shader velmo-meshdemo
# The texture demo: PNG, JPEG, cube, volume and render textures drawn on the
# headless display at GL level 3, checked and written as PNGs.
"$VELMO_ROOT/build/Tools/TexDemo/velmo-texdemo" --level 3 --check --out "$VELMO_ROOT/build/Tools/TexDemo/level3"
# The shader tool: demo shaders parsed, built into a material and drawn on the
# headless display at GL level 3 (a GLSL pass reading _Color, a fixed-function
# texture pass, a property-bound blend, the error shader), pixels checked,
# written as PNGs.
shader_tool="$VELMO_ROOT/build/Tools/ShaderTool/velmo-shader"
shaders="$VELMO_ROOT/Content/Shaders"
shader_out="$VELMO_ROOT/build/Tools/ShaderTool/demo"
mkdir -p "$shader_out"
"$shader_tool" draw "$shaders/Demo-Color.shader" --level 3 --png "$shader_out/color.png" \
  --set _Color=0,1,0,1 --check 64,64=0,255,0,255
"$shader_tool" draw "$shaders/Demo-TextureBlend.shader" --level 3 --png "$shader_out/texture.png" \
  --set _MainTex=@"$VELMO_ROOT/Content/Textures/quadrants.png" --check 32,96=255,0,0,255 --check 96,32=255,255,0,255
"$shader_tool" draw "$shaders/Demo-TextureBlend.shader" --level 3 --png "$shader_out/blend.png" \
  --clear 0,0,255,255 --set _Color=1,0,0,0.5 --set _SrcBlend=5 --set _DstBlend=10 --check 64,64=128,0,128,191
"$shader_tool" draw "$shaders/Internal-ErrorShader.shader" --level 3 --png "$shader_out/error.png" \
  --check 64,64=255,0,255,255
# The mesh demo: the built-in cube under a non-uniform scale, batched quads
# and a two-bone skinned strip drawn on the headless display at GL level 3,
# pixels and draw calls checked, written as a PNG.
"$VELMO_ROOT/build/Tools/MeshDemo/velmo-meshdemo" --level 3 --check \
  --png "$VELMO_ROOT/build/Tools/MeshDemo/meshdemo.png"
# The download demo on the bundle the build made: plain, then twice through a
# download cache of its own (the second run lists the entry the first made).
demo_bundle="file://$VELMO_ROOT/build/Classes/demo.velmo3d"
fetch_library="$(mktemp -d)"
trap 'rm -rf "$fetch_library"' EXIT
"$VELMO_ROOT/build/Classes/velmo-fetch" "$demo_bundle"
VELMO_LIBRARY_PATH="$fetch_library" "$VELMO_ROOT/build/Classes/velmo-fetch" "$demo_bundle" --cache
VELMO_LIBRARY_PATH="$fetch_library" "$VELMO_ROOT/build/Classes/velmo-fetch" "$demo_bundle" --cache
# The player: level 0 (its MeshBuilder script builds a mesh and logs its
# bounds; its Patrol sends the tower boxed waypoints by message and reads its
# position back by name), then level 1, whose 2D scene logs its collision,
# trigger and pick messages, and whose 3D scene drops boxes on a plane,
# logging their collision messages and the Physics.RaycastAll pick along
# their row (Game/README.md).
"$VELMO_ROOT/build/Classes/velmo" "$@"
# play_level WHAT DIR LOG "FRAMES" OPTIONS...: the player with OPTIONS, dumping to DIR, its output also in LOG;
# stops the run unless each of FRAMES was written.
play_level() {
  local what="$1" dir="$2" log="$3" frames="$4" frame
  shift 4
  for frame in $frames; do rm -f "$dir/$frame"; done
  mkdir -p "$dir"
  "$VELMO_ROOT/build/Classes/velmo" "$@" --dump "$dir" | tee "$log"
  for frame in $frames; do
    if [ ! -s "$dir/$frame" ]; then
      echo "run.sh: $what's frame $dir/$frame was not written" >&2
      exit 1
    fi
  done
}
# Without options, then the sprite level: level 3 opened from level 1, its button tapped, three frames written as
# PNGs (Content/Scripts/sprites.txt); then level 1's UI screen as ui.png and markup.png (Content/Scripts/ui.txt) and tapped
# (Content/Scripts/ui-input.txt), its gesture panel (Content/Scripts/ui-gestures.txt), and its tweens and score
# (Content/Scripts/ui-tweens.txt); then the GUI level (Content/Scripts/gui.txt); then the Animator level
# (Content/Scripts/animator.txt); then the Particles level (Content/Scripts/particles.txt); last the game's bundle
# (Content/Scripts/game-level.txt, game-language.txt, game-board.txt, combat-win.txt, combat-lose.txt,
# combat-kinds.txt).
if [ "$#" -eq 0 ]; then
  sprites="$VELMO_ROOT/build/sprites"
  rm -f "$sprites/sprites.png" "$sprites/sprites-pressed.png" "$sprites/sprites-tapped.png"
  "$VELMO_ROOT/build/Classes/velmo" --script "$VELMO_ROOT/Content/Scripts/sprites.txt" --dump "$sprites"
  for frame in sprites.png sprites-pressed.png sprites-tapped.png; do
    if [ ! -s "$sprites/$frame" ]; then
      echo "run.sh: the sprite level's frame $sprites/$frame was not written" >&2
      exit 1
    fi
  done
  echo "run.sh: the sprite level's frames are in $sprites (sprites.png, sprites-pressed.png, sprites-tapped.png)"
  # Level 1's UI screen at scale 1, written as ui.png, and a frame later as markup.png (Content/Scripts/ui.txt).
  ui="$VELMO_ROOT/build/ui"
  rm -f "$ui/ui.png" "$ui/markup.png"
  "$VELMO_ROOT/build/Classes/velmo" --screen 320x480@1 --script "$VELMO_ROOT/Content/Scripts/ui.txt" --dump "$ui"
  for frame in ui.png markup.png; do
    if [ ! -s "$ui/$frame" ]; then
      echo "run.sh: level 1's UI screen $ui/$frame was not written" >&2
      exit 1
    fi
  done
  echo "run.sh: level 1's UI screen is $ui/ui.png, with its rich-text label settled $ui/markup.png"
  # Level 1's UI by touch: the Play button tapped (Content/Scripts/ui-input.txt), a frame while it is held and one
  # after; then the gesture panel's tap, hold, drag and two-finger spread (Content/Scripts/ui-gestures.txt).
  rm -f "$ui/ui-pressed.png" "$ui/ui-released.png"
  "$VELMO_ROOT/build/Classes/velmo" --screen 320x480@1 --script "$VELMO_ROOT/Content/Scripts/ui-input.txt" --dump "$ui"
  for frame in ui-pressed.png ui-released.png; do
    if [ ! -s "$ui/$frame" ]; then
      echo "run.sh: level 1's UI frame $ui/$frame was not written" >&2
      exit 1
    fi
  done
  echo "run.sh: level 1's UI by touch is in $ui (ui-pressed.png, ui-released.png)"
  "$VELMO_ROOT/build/Classes/velmo" --screen 320x480@1 --script "$VELMO_ROOT/Content/Scripts/ui-gestures.txt"
  # Level 1's sliding panel and score label (Content/Scripts/ui-tweens.txt): four frames 30 refreshes apart, from
  # just after the panel's delay, as it slides and fades.
  tweens="tweens-30.png tweens-60.png tweens-90.png tweens-120.png"
  for frame in $tweens; do rm -f "$ui/$frame"; done
  "$VELMO_ROOT/build/Classes/velmo" --screen 320x480@1 --script "$VELMO_ROOT/Content/Scripts/ui-tweens.txt" --dump "$ui"
  for frame in $tweens; do
    if [ ! -s "$ui/$frame" ]; then
      echo "run.sh: level 1's tween frame $ui/$frame was not written" >&2
      exit 1
    fi
  done
  echo "run.sh: level 1's tweens are in $ui ($tweens)"
  # The immediate-mode GUI's level, started directly (Content/Scripts/gui.txt): its window's text field typed into
  # through the on-screen keyboard, its button pressed (a frame while held) and released, the kit's tween button
  # tapped, its slider and its scroll view's scrollbar dragged (a frame after), the screen badge tapped.
  gui="$VELMO_ROOT/build/gui"
  gui_frames="gui.png gui-typed.png gui-pressed.png gui-scrolled.png"
  gui_log="$gui/gui.log"
  play_level "the GUI level" "$gui" "$gui_log" "$gui_frames" --level GuiDemo --screen 480x320@1 \
    --script "$VELMO_ROOT/Content/Scripts/gui.txt"
  if ! grep -q "GUI button clicked: Velmo" "$gui_log"; then
    echo "run.sh: the GUI level's window button did not log its click" >&2
    exit 1
  fi
  if ! grep -q "^GUI slider: " "$gui_log" || ! grep -q "^GUI badge clicked" "$gui_log"; then
    echo "run.sh: the GUI level's slider or badge did not log" >&2
    exit 1
  fi
  echo "run.sh: the GUI level's frames are in $gui ($gui_frames), its log in $gui_log"
  # The Animator level, started directly (Content/Scripts/animator.txt): its controller blends Bone's cube from
  # Idle into Move and back as its AnimatorShow component sets Speed, and the humanoid HumanDemo waves its right
  # arm, its HumanShow logging the right hand from OnAnimatorIK; the script dumps a frame of each state and one
  # of the wave.
  animator="$VELMO_ROOT/build/animator"
  animator_frames="animator-idle.png animator-move.png animator-human.png"
  animator_log="$animator/animator.log"
  play_level "the Animator level" "$animator" "$animator_log" "$animator_frames" --level Animator --frames 150 \
    --script "$VELMO_ROOT/Content/Scripts/animator.txt"
  if ! grep -q "^animator 75 Move " "$animator_log" || ! grep -q "^animator [0-9]* event OnStep" "$animator_log"; then
    echo "run.sh: the Animator level did not reach Move or its event did not fire" >&2
    exit 1
  fi
  if ! grep -q "^human 90 ik 0 " "$animator_log"; then
    echo "run.sh: the Animator level's HumanDemo did not log its IK layer" >&2
    exit 1
  fi
  echo "run.sh: the Animator level's frames are in $animator ($animator_frames), its log in $animator_log"
  # The Particles level, started directly (Content/Scripts/particles.txt): its probe plays, pauses and stops the
  # systems and logs their states and counts and Bouncer's lowest particle; Splash's particles hit the Box. Three
  # frames are dumped: the burst mid-flight and the fountain rising (30), the fountain's colour and size over
  # lifetime and Bouncer above the ground (90), the stopped fountain's last particles (150), each with the
  # tracer's trail.
  particles="$VELMO_ROOT/build/particles"
  particles_log="$particles/particles.log"
  particles_frames="particles-30.png particles-90.png particles-150.png"
  play_level "the Particles level" "$particles" "$particles_log" "$particles_frames" --level Particles \
    --screen 320x480@1 --script "$VELMO_ROOT/Content/Scripts/particles.txt"
  if ! grep -q "^particles 75 Fountain alive 1 playing 0 paused 1" "$particles_log" ||
    ! grep -q "^particles [0-9]* OnParticleCollision Box" "$particles_log"; then
    echo "run.sh: the Particles level's fountain did not pause or Splash did not hit the Box" >&2
    exit 1
  fi
  if ! grep -q "^particles 200 Bouncer count 30 alive 1" "$particles_log" ||
    ! grep -q "^bouncer 200 lowest " "$particles_log"; then
    echo "run.sh: the Particles level's probe did not read Bouncer's particles" >&2
    exit 1
  fi
  echo "run.sh: the Particles level's frames are in $particles ($particles_frames), its log in $particles_log"
  # The game's bundle from its start scene (Content/Scripts/game-level.txt): the menu loads level index 2 through the
  # loading scene and the level's driver plays it to its end, through an application pause and a memory warning;
  # a fresh home each run, so the menu's saved selection is the default one.
  game="$VELMO_ROOT/build/game"
  game_log="$game/game-level.log"
  rm -rf "$game/home"
  mkdir -p "$game"
  "$VELMO_ROOT/build/Classes/velmo" --bundle "$VELMO_ROOT/build/Classes/game" --home "$game/home" --frames 1300 \
    --script "$VELMO_ROOT/Content/Scripts/game-level.txt" | tee "$game_log"
  if ! grep -q "^Game: .*event LevelCompleted" "$game_log"; then
    echo "run.sh: the game's level did not complete" >&2
    exit 1
  fi
  echo "run.sh: the game's level ran to its end, its log in $game_log"
  # The game's localisation (Content/Scripts/game-language.txt): twice on one fresh home with a German system
  # language; the first run starts in German and switches to English, the second starts in English.
  language_log="$game/game-language.log"
  rm -rf "$game/language-home"
  for run in 1 2; do
    env -u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8 "$VELMO_ROOT/build/Classes/velmo" --bundle "$VELMO_ROOT/build/Classes/game" \
      --home "$game/language-home" --script "$VELMO_ROOT/Content/Scripts/game-language.txt" | grep "^Language show" |
      tee "$language_log.$run"
  done
  if ! grep -q "^Language show: start language DE" "$language_log.1" ||
    ! grep -q "^Language show: start language EN" "$language_log.2"; then
    echo "run.sh: the game did not start in German, then in the English it switched to" >&2
    exit 1
  fi
  echo "run.sh: the game's languages ran, their logs in $language_log.1 and $language_log.2"
  # The game's board (Content/Scripts/game-board.txt): twice on one fresh home; a finger turns the tile, the board
  # show's kills drop coins and chain a combo, whose hint and achievement come only in the first run.
  board_log="$game/game-board.log"
  board="$game/board"
  rm -rf "$game/board-home" "$board"
  for run in 1 2; do
    "$VELMO_ROOT/build/Classes/velmo" --bundle "$VELMO_ROOT/build/Classes/game" --home "$game/board-home" \
      --frames 1300 --dump "$board" --script "$VELMO_ROOT/Content/Scripts/game-board.txt" | grep "^Board show" | tee "$board_log.$run"
  done
  for frame in board-rest.png board-turned.png; do
    if [ ! -s "$board/$frame" ]; then
      echo "run.sh: the game's board's frame $board/$frame was not written" >&2
      exit 1
    fi
  done
  if ! grep -q "^Board show: .*the combo hint" "$board_log.1" || grep -q "^Board show: .*the combo hint" "$board_log.2" ||
    ! grep -q "^Board show: .*ComboSpree unlocked" "$board_log.1"; then
    echo "run.sh: the combo hint and the unlock did not come once, in the first run" >&2
    exit 1
  fi
  echo "run.sh: the game's board ran, its logs in $board_log.1 and $board_log.2, its frames in $board"
  # The game's fights (Content/Scripts/combat-win.txt, combat-lose.txt): fingers tap build slots, the level scene's
  # CombatPlayer builds a tower on each and logs the fight; the first run wins level index 2 with three towers, the
  # second, on a home whose saved selection is level index 3, loses it with one. Frames at the waves' starts and
  # the end. Both homes have seen the combo hint, which would pause the fight at the first combo.
  combat="$game/combat"
  rm -rf "$combat"
  mkdir -p "$combat/win-home/Library/Preferences" "$combat/lose-home/Library/Preferences"
  printf '{"ComboHintShown": {"i": 1}}\n' >"$combat/win-home/Library/Preferences/com.velmo.game.json"
  printf '{"ComboHintShown": {"i": 1}, "SelectedLevel": {"i": 3}}\n' \
    >"$combat/lose-home/Library/Preferences/com.velmo.game.json"
  "$VELMO_ROOT/build/Classes/velmo" --bundle "$VELMO_ROOT/build/Classes/game" --home "$combat/win-home" \
    --frames 2400 --dump "$combat/win" --script "$VELMO_ROOT/Content/Scripts/combat-win.txt" | grep "^Combat: " |
    tee "$combat/combat-win.log"
  "$VELMO_ROOT/build/Classes/velmo" --bundle "$VELMO_ROOT/build/Classes/game" --home "$combat/lose-home" \
    --frames 2400 --dump "$combat/lose" --script "$VELMO_ROOT/Content/Scripts/combat-lose.txt" | grep "^Combat: " |
    tee "$combat/combat-lose.log"
  if ! grep -q "^Combat: the level ends: won" "$combat/combat-win.log" ||
    ! grep -q "^Combat: the level ends: lost" "$combat/combat-lose.log"; then
    echo "run.sh: the fights did not end as won, then lost" >&2
    exit 1
  fi
  for frame in win/combat-begin.png win/combat-end.png lose/combat-begin.png lose/combat-end.png; do
    if [ ! -s "$combat/$frame" ]; then
      echo "run.sh: the fight's frame $combat/$frame was not written" >&2
      exit 1
    fi
  done
  echo "run.sh: the game's fights ran, their logs and frames in $combat"
  # The kinds run (Content/Scripts/combat-kinds.txt), on a home whose saved selection is level index 4: towers of
  # every kind on eleven slots against waves of every enemy kind, one unit of each power-up; won.
  mkdir -p "$combat/kinds-home/Library/Preferences"
  printf '{"ComboHintShown": {"i": 1}, "SelectedLevel": {"i": 4}}\n' \
    >"$combat/kinds-home/Library/Preferences/com.velmo.game.json"
  "$VELMO_ROOT/build/Classes/velmo" --bundle "$VELMO_ROOT/build/Classes/game" --home "$combat/kinds-home" \
    --frames 2400 --dump "$combat/kinds" --script "$VELMO_ROOT/Content/Scripts/combat-kinds.txt" | grep "^Combat: " |
    tee "$combat/combat-kinds.log"
  if ! grep -q "^Combat: the level ends: won" "$combat/combat-kinds.log"; then
    echo "run.sh: the kinds run was not won" >&2
    exit 1
  fi
  for frame in kinds-begin.png kinds-towers.png kinds-wave1.png kinds-wave2.png kinds-end.png; do
    if [ ! -s "$combat/kinds/$frame" ]; then
      echo "run.sh: the kinds run's frame $combat/kinds/$frame was not written" >&2
      exit 1
    fi
  done
  echo "run.sh: the kinds run played, its log and frames in $combat"
  # The tutorial run (Content/Scripts/tutorial.txt), on a home whose saved selection is level index 0: the camera's
  # flight, the HUD and the tutorial's first steps.
  tutorial="$VELMO_ROOT/build/game/tutorial"
  rm -rf "$tutorial"
  mkdir -p "$tutorial/home/Library/Preferences"
  printf '{"ComboHintShown": {"i": 1}, "SelectedLevel": {"i": 0}}\n' \
    >"$tutorial/home/Library/Preferences/com.velmo.game.json"
  "$VELMO_ROOT/build/Classes/velmo" --bundle "$VELMO_ROOT/build/Classes/game" --home "$tutorial/home" \
    --dump "$tutorial" --script "$VELMO_ROOT/Content/Scripts/tutorial.txt" | grep "^Game: " |
    tee "$tutorial/tutorial.log"
  if ! grep -q "^Game: .*event LevelBegun" "$tutorial/tutorial.log" || [ ! -s "$tutorial/tutorial-built.png" ]; then
    echo "run.sh: the tutorial run did not begin its level or write its frames" >&2
    exit 1
  fi
  echo "run.sh: the tutorial run played, its log and frames in $tutorial"
fi
