# Sourced by scripts/run and scripts/test: installs the Debian packages the build
# needs, and only those that are missing.

ZIRPAX_PACKAGES=(
  cmake make g++ pkg-config clang
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev zlib1g-dev libdeflate-dev libgif-dev
  libgsl-dev libboost-dev
  fonts-dejavu-core time
  help2man bash-completion appstream desktop-file-utils man-db
  # The desktop checks: a virtual X server, a window manager and clients that drive it.
  # Orca and qt6ct: the screen reader's check and the dark palette's.
  xvfb xauth openbox xdotool wmctrl x11-utils x11-apps orca at-spi2-core qt6ct
  # A decimal-comma locale, under which every output must keep its bytes.
  locales
  # The Python module, its tests and its notebook.
  pybind11-dev python3-dev python3-numpy python3-pandas python3-xarray python3-netcdf4
  python3-scipy python3-tqdm python3-ipywidgets python3-pytest python3-nbclient
  python3-ipykernel python3-matplotlib python3-pil
  # R, whose read.csv and readr recipes of the manual a test plays on the tool's files.
  r-base-core r-cran-readr
)

# What scripts/test-anywhere needs besides: the load it runs the suite under.
ZIRPAX_CHECK_PACKAGES=(stress-ng)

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

# The locales the tests play under besides C, made once (locale-gen needs root).
ZIRPAX_TEST_LOCALES=(de_DE.UTF-8)

zirpax_make_locales() {
  local wanted=() name
  for name in "${ZIRPAX_TEST_LOCALES[@]}"; do
    # locale -a spells de_DE.UTF-8 as de_DE.utf8.
    locale -a 2>/dev/null | grep -qix "${name%.UTF-8}.utf8" || wanted+=("$name")
  done
  [ ${#wanted[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  for name in "${wanted[@]}"; do
    grep -qx "$name UTF-8" /etc/locale.gen 2>/dev/null ||
      echo "$name UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  done
  "${sudo[@]}" locale-gen >/dev/null
}

# The jobs a build and ctest run at once: ZIRPAX_JOBS, else every core.
zirpax_jobs() {
  local jobs=${ZIRPAX_JOBS:-$(nproc)}
  if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "ZIRPAX_JOBS: '$jobs' is not a whole number of jobs from 1 up" >&2
    return 2
  fi
  echo "$jobs"
}

# zirpax_build DIR [cmake options...] [-- TARGET...]: configure once, then build the
# targets given, or all, with zirpax_jobs jobs.
zirpax_build() {
  local dir=$1
  shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    options+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  targets=("$@")
  local jobs
  jobs=$(zirpax_jobs) || return
  cmake -S "$ZIRPAX_ROOT" -B "$dir" "${options[@]}"
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" --parallel "$jobs" --target "${targets[@]}"
  else
    cmake --build "$dir" --parallel "$jobs"
  fi
}
