#!/usr/bin/env bash
# The occlusion data fuzzer's seeds: empty data, one object and two gates, and another version.
#   OcclusionDataFuzzerSeeds.sh SEED_FOLDER CONTENT_BUILDER   (Tools/fuzz.sh runs it)
set -euo pipefail
seeds="$1"
printf 'VOCC\x01\0\0\0\0\0\0\0\0\0\0\0' > "$seeds/empty.vocc"
printf 'VOCC\x01\0\0\0\x01\0\0\0\x02\0\0\0\x07\0\0\0\0\0\x80\xbf\0\0\x80\xbf\0\0\x20\xc1\0\0\x80\x3f\0\0\x80\x3f\0\0\0\0\x08\0\0\0\x09\0\0\0' \
  > "$seeds/one-object.vocc"
printf 'VOCC\x02\0\0\0\x01\0\0\0\0\0\0\0' > "$seeds/outdated.vocc"
