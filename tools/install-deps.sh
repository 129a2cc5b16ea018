#!/usr/bin/env bash
# Installs the Debian packages BAXEL needs, when missing: those for building and running it, and
# with --tests also those the test suite, its sanitizer builds and the benchmarks use.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libqscintilla2-qt6-dev
  libsqlite3-dev nlohmann-json3-dev zlib1g-dev
  fonts-liberation2
)
if [ "${1:-}" = --tests ]; then
  packages+=(
    ccache clang libclang-rt-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth lua5.4 fp-compiler
    emf2svg librsvg2-bin
    libreoffice-writer-nogui libreoffice-draw-nogui poppler-utils
  )
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--tests]" >&2
  exit 2
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
