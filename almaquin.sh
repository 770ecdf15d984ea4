#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Almaquin and then runs it or its tests.
#   ./almaquin.sh run       build, install for this user (as Setup does) and start the calendar
#   ./almaquin.sh test      build and run every test
#   ./almaquin.sh bench     build and run the benchmarks
#   ./almaquin.sh package   build the Debian package; its path is the last line printed
#   ./almaquin.sh remove-fonts   remove the font links that test, bench and package make
set -euo pipefail
cd "$(dirname "$0")"

# What the calendar, Setup and the installer need to be built and to run.
RUN_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-multimedia-dev libgl-dev
              libfontconfig-dev libical-dev qtkeychain-qt6-dev fonts-wine fonts-liberation2 fontconfig
              tzdata)
# What the tests and benchmarks need besides.
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-utils imagemagick
               desktop-file-utils python3-icalendar appstream lintian dpkg-dev file
               pulseaudio pulseaudio-utils dbus dunst xdotool khal calcurse
               at-spi2-core python3-pyatspi radicale xandikos openssl libglib2.0-bin
               fusefat dosfstools python3-holidays vdirsyncer curl time)
# What making the Debian package needs besides (the dependency scan, the archive).
PACKAGE_PACKAGES=(dpkg-dev file)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

setup() {  # package names...
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# The calendar needs the face "Tahoma"; fonts-wine ships one outside fontconfig's folders.
#   fonts user     links it into the user's own fonts folder (nothing outside the home);
#                  links that earlier versions put under /usr/local/share/fonts go
#   fonts system   links it under /usr/local/share/fonts/almaquin: the tests run the
#                  calendar for scratch users with homes of their own, who see no one's
#                  fonts folder
#   fonts remove   removes those system-wide links
fonts() {
  local system=/usr/local/share/fonts/almaquin
  case "$1" in
    system)
      as_root mkdir -p "$system"
      as_root ln -sf /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$system/"
      as_root fc-cache -f "$system" >/dev/null
      ;;
    user | remove)
      if [ -d "$system" ] && [ -z "$(find "$system" ! -type d ! -lname '/usr/share/wine/fonts/*')" ]; then
        as_root rm -rf "$system"
        as_root fc-cache -f /usr/local/share/fonts >/dev/null 2>&1 || true
      fi
      ;;
  esac
  if [ "$1" = user ] && ! fc-list ':family=Tahoma' family | grep -qx 'Tahoma'; then
    local own=${XDG_DATA_HOME:-$HOME/.local/share}/fonts/almaquin
    mkdir -p "$own"
    ln -sf /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$own/"
    fc-cache -f "$own" >/dev/null
  fi
}

build() {  # build folder, cmake options...
  local dir=$1; shift
  # ALMAQUIN_WERROR=ON makes warnings errors (.ci/run, developers); unset, the folder keeps
  # what it was configured with.
  cmake -S . -B "$dir" -G Ninja ${ALMAQUIN_WERROR:+"-DALMAQUIN_WERROR=$ALMAQUIN_WERROR"} "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}

case "${1:-}" in
  run)
    setup "${RUN_PACKAGES[@]}"
    fonts user
    # Only the calendar, Setup and the installer: the tests are built by "test".
    build build -DALMAQUIN_TESTS=OFF
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
      echo "Almaquin is built (build/dist/Almaquin.exe) but cannot be shown: there is no" >&2
      echo "graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
      echo "Run it from a desktop session, or under a virtual display: xvfb-run -a $0 run" >&2
      exit 1
    fi
    # Installed as Setup installs it, with the base configuration of the user's country;
    # an earlier installation keeps its settings and notes, the program files are renewed.
    country=other
    case "${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}" in *_US|*_US.*|*_US@*) country=usa ;; esac
    installed=$(build/dist/Setup --install "$country") || {
      echo "Almaquin could not be installed; the messages above say why." >&2
      exit 1
    }
    exec "$installed"
    ;;
  test)
    setup "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    fonts system
    build build -DALMAQUIN_TESTS=ON
    cd build && ctest --output-on-failure --parallel "$(nproc)"
    ;;
  bench)
    setup "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    fonts system
    build build-bench -DCMAKE_BUILD_TYPE=Release -DALMAQUIN_BENCH=ON -DALMAQUIN_TESTS=OFF -DALMAQUIN_GUI=OFF
    build-bench/bench/almaquin_bench "${@:2}"
    ;;
  package)
    setup "${RUN_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
    fonts system
    build build-package -DCMAKE_BUILD_TYPE=Release -DALMAQUIN_TESTS=OFF
    (cd build-package && rm -f ./*.deb && cpack -G DEB >&2)
    ls "$(pwd)"/build-package/almaquin_*.deb
    ;;
  remove-fonts)
    fonts remove
    ;;
  *)
    echo "usage: $0 run | test | bench | package | remove-fonts" >&2
    exit 2
    ;;
esac
