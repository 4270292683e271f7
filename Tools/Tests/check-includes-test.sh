#!/usr/bin/env bash
# The include check on a fixture tree with three planted bad includes: it must
# fail and name exactly those three, and pass the allowed ones.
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
