#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine, builds BAXEL and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBAXEL_TESTS=OFF -DBAXEL_BENCH=OFF >/dev/null
cmake --build build --target baxel -j"$(nproc)"
exec ./build/baxel "$@"
