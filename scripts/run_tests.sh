#!/usr/bin/env bash
# Builds and runs every test twice: a Release build, then a Debug build under
# AddressSanitizer and UndefinedBehaviorSanitizer that stops at the first report.
# When clang is present it also builds the fuzz targets and runs each one
# briefly on its saved corpus. Needs: cmake, g++, GoogleTest (libgtest-dev,
# libgmock-dev); Google Benchmark and clang are optional.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 4)

need_pkgs=()
[ -e /usr/include/gtest/gtest.h ] || need_pkgs+=(libgtest-dev)
[ -e /usr/include/gmock/gmock.h ] || need_pkgs+=(libgmock-dev)
command -v cmake >/dev/null || need_pkgs+=(cmake)
command -v g++ >/dev/null || need_pkgs+=(g++)
if [ ${#need_pkgs[@]} -gt 0 ]; then
  echo "Installing missing packages: ${need_pkgs[*]}"
  apt-get update -qq && apt-get install -y -qq "${need_pkgs[@]}"
fi

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" "${generator[@]}" -DZAL_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}

echo "== Release build and tests"
run_suite build/release -DCMAKE_BUILD_TYPE=Release

echo "== Debug build and tests under ASan + UBSan"
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DZAL_SANITIZE=ON -DZAL_BUILD_BENCHMARKS=OFF

if command -v clang++ >/dev/null && [ "${ZAL_SKIP_FUZZ:-0}" != 1 ]; then
  echo "== Fuzz targets, briefly, on their saved corpora"
  cmake -S . -B build/fuzz "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
    -DZAL_SANITIZE=ON -DZAL_BUILD_TESTS=OFF -DZAL_BUILD_BENCHMARKS=OFF -DZAL_BUILD_FUZZERS=ON >/dev/null
  cmake --build build/fuzz -j "$jobs"
  scripts/run_fuzzers.sh build/fuzz "${ZAL_FUZZ_SECONDS:-30}"
fi
