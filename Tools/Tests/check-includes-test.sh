#!/usr/bin/env bash
# The include check on a fixture tree with three planted bad includes: it must
# fail and name exactly those three, and pass the allowed ones. Then on a small
# tree of modules that declare their rows in their velmo_module calls.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$(bash "$here/../check-includes" "$here/Fixtures/LayerViolation" 2>&1)"
rc=$?
fail() { echo "check-includes-test: $1"; echo "--- output:"; echo "$out"; exit 1; }
[ "$rc" -eq 1 ] || fail "expected exit code 1, got $rc"
grep -qxF 'ScriptApi/Leak.h:3: includes "Runtime/Scene/Transform.h": ScriptApi may not include Runtime/Scene' <<<"$out" \
  || fail "the managed file's engine include is not reported"
grep -qxF 'Runtime/Core/Upward.cpp:3: includes "Runtime/Scene/Transform.h": Runtime/Core may not include Runtime/Scene' <<<"$out" \
  || fail "the upward include is not reported"
grep -qxF 'Runtime/Mono/Peek.cpp:3: includes "Runtime/Scene/Internal/Detail.h": Runtime/Scene/Internal/Detail.h is private to Runtime/Scene' <<<"$out" \
  || fail "the include of another folder's private header is not reported"
[ "$(grep -c ':[0-9]*: includes ' <<<"$out")" -eq 3 ] || fail "expected exactly three reports"
echo "check-includes-test: the three planted includes are reported"

# A module (Widget, on Serialize) with an upward include and an allowed one in
# its bindings; the shell names it through @modules, but not the test module.
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
plant() { mkdir -p "$tree/$(dirname "$1")"; printf '%b' "$2" >"$tree/$1"; }
plant Runtime/Widget/CMakeLists.txt '# The widget.\nvelmo_module(NAME Widget\n             LAYER Runtime/Serialize # below the scene\n             ORDER 2 DEPS VelmoCore)\n'
plant Runtime/Widget/Widget.cpp '#include "Runtime/Core/Log.h"\n#include "Runtime/Scene/Transform.h"\n'
plant Runtime/Widget/Bindings/WidgetBindings.cpp '#include "Runtime/Widget/Widget.h"\n#include "Runtime/Mono/Bridge.h"\n'
plant Tests/Modules/Gadget/CMakeLists.txt 'velmo_module(NAME Gadget LAYER Runtime/Scene TEST)\n'
plant Classes/Shell.cpp '#include "Runtime/Widget/Bindings/WidgetBindings.h"\n#include "Tests/Modules/Gadget/Gadget.h"\n'
out="$(bash "$here/../check-includes" "$tree" 2>&1)"
rc=$?
[ "$rc" -eq 1 ] || fail "expected exit code 1 on the module tree, got $rc"
grep -qxF 'Runtime/Widget/Widget.cpp:2: includes "Runtime/Scene/Transform.h": Runtime/Widget may not include Runtime/Scene' <<<"$out" \
  || fail "the module's include above its declared layer is not reported"
grep -qxF 'Classes/Shell.cpp:2: includes "Tests/Modules/Gadget/Gadget.h": Classes may not include Tests/Modules/Gadget' <<<"$out" \
  || fail "the test module is reachable through @modules"
[ "$(grep -c ':[0-9]*: includes ' <<<"$out")" -eq 2 ] || fail "expected exactly two reports on the module tree"

# A folder's tests row: the kit's tests reach the shell, what it reaches and
# its test support; the kit itself, and another folder's tests, do not.
plant Classes/Shell.h ''
plant Runtime/Mono/Tests/MonoTestSupport.h ''
plant GuiKit/Tests/Fixture.cpp '#include "Classes/Shell.h"\n#include "Runtime/Mono/Tests/MonoTestSupport.h"\n#include "Runtime/Scene/Transform.h"\n'
plant GuiKit/Control.cpp '#include "Classes/Shell.h"\n'
plant Tween/Tests/TweenTests.cpp '#include "Runtime/Mono/Tests/MonoTestSupport.h"\n'
# A fuzz driver stands where the folder's tests stand.
plant GuiKit/Fuzz/ControlFuzzer.cpp '#include "Classes/Shell.h"\n#include "GuiKit/Tests/Fixture.h"\n'
out="$(bash "$here/../check-includes" "$tree" 2>&1)"
grep -qxF 'GuiKit/Control.cpp:1: includes "Classes/Shell.h": GuiKit may not include Classes' <<<"$out" \
  || fail "the tests row widens the folder itself"
grep -qxF 'Tween/Tests/TweenTests.cpp:1: includes "Runtime/Mono/Tests/MonoTestSupport.h": Tween/Tests may not include Runtime/Mono/Tests' <<<"$out" \
  || fail "the tests row widens another folder's tests"
grep -qF 'GuiKit/Tests/Fixture.cpp' <<<"$out" && fail "the tests row's includes are reported"
grep -qF 'GuiKit/Fuzz/ControlFuzzer.cpp' <<<"$out" && fail "a fuzz driver's test includes are reported"
[ "$(grep -c ':[0-9]*: includes ' <<<"$out")" -eq 4 ] || fail "expected exactly four reports with the tests row"
# A tests row for a folder that has no line is refused.
sed 's|^GuiKit/Tests:|Nowhere/Tests:|' "$here/../layers.txt" >"$tree/layers.txt"
out="$(LAYERS_TABLE="$tree/layers.txt" bash "$here/../check-includes" "$tree" 2>&1)"
rc=$?
[ "$rc" -eq 2 ] || fail "expected exit code 2 for a tests row without its folder, got $rc"
grep -qF 'Nowhere/Tests is the tests of Nowhere, which has no line of its own' <<<"$out" || fail "the orphan tests row is not named"
rm "$tree/layers.txt"
echo "check-includes-test: a folder's tests row widens its tests alone"

# A folder with a row in the table and a velmo_module call is refused.
plant Runtime/Player/CMakeLists.txt 'velmo_module(NAME Player LAYER Runtime/Mono)\n'
out="$(bash "$here/../check-includes" "$tree" 2>&1)"
rc=$?
[ "$rc" -eq 2 ] || fail "expected exit code 2 for a folder declared twice, got $rc"
grep -qF 'Runtime/Player has a row and a velmo_module call' <<<"$out" || fail "the folder declared twice is not named"
echo "check-includes-test: the modules' declared layers are checked"

# A module's sub-library states its row in its velmo_library call: its includes
# are checked against it, and the shell reaches it through @modules. A LAYER on
# a library in no module's folder is refused.
rm -rf "$tree"
tree="$(mktemp -d)"
plant Runtime/Widget/CMakeLists.txt 'velmo_module(NAME Widget LAYER Runtime/Serialize)\nadd_subdirectory(Part)\n'
plant Runtime/Widget/Part/CMakeLists.txt 'velmo_library(VelmoWidgetPart\n              LAYER Runtime/Core DEPS VelmoCore)\n'
plant Runtime/Widget/Part/Part.h '#include "Runtime/Core/Log.h"\n'
plant Runtime/Widget/Part/Part.cpp '#include "Runtime/Widget/Part/Part.h"\n#include "Runtime/Serialize/Reader.h"\n'
plant Classes/Shell.cpp '#include "Runtime/Widget/Part/Part.h"\n'
out="$(bash "$here/../check-includes" "$tree" 2>&1)"
rc=$?
[ "$rc" -eq 1 ] || fail "expected exit code 1 on the sub-library tree, got $rc"
grep -qxF 'Runtime/Widget/Part/Part.cpp:2: includes "Runtime/Serialize/Reader.h": Runtime/Widget/Part may not include Runtime/Serialize' <<<"$out" \
  || fail "the sub-library's include above its declared layer is not reported"
[ "$(grep -c ':[0-9]*: includes ' <<<"$out")" -eq 1 ] || fail "expected exactly one report on the sub-library tree"
plant Platform/Loose/CMakeLists.txt 'velmo_library(VelmoLoose LAYER Runtime/Core)\n'
out="$(bash "$here/../check-includes" "$tree" 2>&1)"
rc=$?
[ "$rc" -eq 2 ] || fail "expected exit code 2 for a LAYER outside a module, got $rc"
grep -qF 'Platform/Loose states a LAYER but lies in no module folder' <<<"$out" || fail "the loose LAYER is not named"
echo "check-includes-test: a sub-library's declared layer is checked"
