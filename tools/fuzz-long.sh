#!/usr/bin/env bash
# Runs every fuzz target under libFuzzer for a while (default 600 seconds each), building the
# clang sanitizer build first. New inputs go to build-asan/fuzz-long/NAME; a crash leaves its
# input there as crash-*, to be replayed with: build-asan/tests/NAME crash-...
# Usage: tools/fuzz-long.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
build=build-asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBAXEL_SANITIZE=ON -DBAXEL_WERROR=ON -DBAXEL_BENCH=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in tests/fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$src" .cpp)")
  done
fi
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"
status=0
for name in "${targets[@]}"; do
  work="$build/fuzz-long/$name"
  mkdir -p "$work"
  echo "== $name: $seconds s"
  (cd "$work" && QT_QPA_PLATFORM=offscreen "../../tests/$name" -max_total_time="$seconds" -max_len=1048576 \
    -rss_limit_mb=4096 -malloc_limit_mb=2048 -timeout=20 -print_final_stats=1 . "../../../tests/fuzz/corpus/$name") ||
    status=1
done
exit $status
