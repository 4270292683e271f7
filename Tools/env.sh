# Sourced by the build scripts: the checkout root and a shared compiler cache.
VELMO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$VELMO_ROOT"
# Builds in other clones reuse the cache: paths are made relative to the
# checkout and the working directory is not hashed.
export CCACHE_NOHASHDIR=1
# Precompiled headers and the generated jumbo files need the pch and
# file-time sloppiness, or every compilation that uses them would miss.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
JOBS="${JOBS:-$(nproc)}"

# configure_build DIR [cmake options...]
configure_build() {
  local dir="$1"; shift
  cmake -S "$VELMO_ROOT" -B "$VELMO_ROOT/$dir" -G Ninja "$@" >/dev/null
}
