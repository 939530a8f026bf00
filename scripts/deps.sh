# Sourced by scripts/run and scripts/test: installs the Debian packages the build
# needs, and only those that are missing.

ZIRPAX_PACKAGES=(
  cmake make g++ pkg-config clang
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev zlib1g-dev libgif-dev
  libgsl-dev libboost-dev
  fonts-dejavu-core time
  help2man bash-completion appstream desktop-file-utils man-db
  xvfb xauth openbox xdotool wmctrl x11-utils x11-apps orca at-spi2-core qt6ct
)

zirpax_install_missing() {
  local missing=()
  local pkg
  for pkg in "${ZIRPAX_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; return 1; }
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# zirpax_build DIR [cmake options...]: configure once, then build with every core.
zirpax_build() {
  local dir=$1
  shift
  cmake -S "$ZIRPAX_ROOT" -B "$dir" "$@"
  cmake --build "$dir" --parallel "$(nproc)"
}
