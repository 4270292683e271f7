# Sourced by the build scripts: the checkout root and a shared compiler cache.
VELMO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$VELMO_ROOT"
# Builds in other clones reuse the cache: paths are made relative to the
# checkout and the working directory is not hashed.
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"
JOBS="${JOBS:-$(nproc)}"

# configure_build DIR [cmake options...]
configure_build() {
  local dir="$1"; shift
  cmake -S "$VELMO_ROOT" -B "$VELMO_ROOT/$dir" -G Ninja "$@" >/dev/null
}
