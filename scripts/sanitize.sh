#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# its own folder (build-sanitize/, or $SANITIZE_DIR) and runs the whole test
# suite there. Any sanitizer report fails its test. Slow (a second full
# build), so it is not part of .ci/run; run it before each stop.
# Extra arguments go to ctest (e.g. -R test_backup).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
DIR=${SANITIZE_DIR:-build-sanitize}
JOBS=${JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/corvanta-ccache}
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=1
FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
if [ ! -f "$DIR/build.ninja" ]; then
  # -O1 keeps the build and the run bearable; -g1 gives file and line in reports.
  cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
    -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -g1" \
    -DCMAKE_CXX_FLAGS="$FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
fi
cmake --build "$DIR" -- -j "$JOBS"
export QT_QPA_PLATFORM=offscreen
# Leaks are left to LeakSanitizer's own run where wanted: Qt, fontconfig and
# the offscreen platform keep process-lifetime allocations that it would list.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$DIR" --output-on-failure -j "$JOBS" --timeout 3600 "$@"
