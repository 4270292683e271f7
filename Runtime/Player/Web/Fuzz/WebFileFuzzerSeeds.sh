#!/usr/bin/env bash
# The web-file fuzzer's seeds: the content builder's web files, LZMA and raw.
#   WebFileFuzzerSeeds.sh SEED_FOLDER CONTENT_BUILDER   (Tools/fuzz.sh runs it)
set -euo pipefail
seeds="$1" builder="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
printf 'Hello from the content builder\n' > "$seeds/hello.txt"
head -c 6000 "$here/../FileStream.h" > "$seeds/text.txt"
for kind in "" --raw; do
  "$builder" webfile $kind "$seeds/builder$kind.web" hello.txt="$seeds/hello.txt" \
    text.txt="$seeds/text.txt" empty=/dev/null
done
rm "$seeds/hello.txt" "$seeds/text.txt"
