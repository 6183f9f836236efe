# Shared by scripts/run, scripts/test, scripts/bench and scripts/install-starter:
# installs what is missing from Debian's packages and configures one build folder.

VEXA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

VEXA_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache clang clang-format libclang-rt-14-dev
  libwxgtk3.2-dev libpcap-dev libcairo2-dev libpng-dev libfontconfig-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  ieee-data fonts-liberation2 xvfb xauth
  libcap-dev libcap2-bin pkexec libx11-dev
)

vexa_install_packages() {
  local missing=()
  local p
  for p in "${VEXA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing missing packages: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

vexa_jobs() {
  nproc 2>/dev/null || echo 2
}

# vexa_configure BUILD_DIR [cmake args...]
vexa_configure() {
  local dir=$1; shift
  cmake -S "$VEXA_ROOT" -B "$dir" -G Ninja "$@"
}
