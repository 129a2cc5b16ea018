#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine, builds BAXEL with its tests and runs the suite.
# SANITIZE=1 builds with clang, AddressSanitizer and UndefinedBehaviorSanitizer (and libFuzzer
# for the fuzz targets) in build-asan/; TSAN=1 builds with clang and ThreadSanitizer in build-tsan/.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh --tests

jobs=$(nproc)
exclude=()
if [ "${TSAN:-0}" = 1 ]; then
  # Starting a process with QProcess trips ThreadSanitizer's own fork handling.
  exclude=(-E 'RunAndWait|WebApplicationLauncher|Agrees?WithFreePascal')
  build=build-tsan
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DBAXEL_TSAN=ON -DBAXEL_WERROR=ON -DBAXEL_BENCH=OFF >/dev/null
elif [ "${SANITIZE:-0}" = 1 ]; then
  build=build-asan
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DBAXEL_SANITIZE=ON -DBAXEL_WERROR=ON -DBAXEL_BENCH=OFF >/dev/null
else
  build=build
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBAXEL_WERROR=ON >/dev/null
fi
cmake --build "$build" -j"$jobs"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest -j"$jobs" --output-on-failure --timeout 600 "${exclude[@]}"
