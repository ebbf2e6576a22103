#!/usr/bin/env bash
# Builds and runs every test twice: a Release build, then a Debug build under
# AddressSanitizer and UndefinedBehaviorSanitizer that stops at the first report.
# Then both again as a 32-bit build (-m32). When clang is present it also
# builds the fuzz targets and runs each one briefly on its saved corpus.
# Needs: cmake, g++, GoogleTest (libgtest-dev, libgmock-dev); g++-multilib
# for the 32-bit builds (installed when missing); Google Benchmark and clang
# are optional.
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

# The 32-bit leg: the stack is for 32-bit microcontrollers, so the whole
# suite runs again with -m32 (Release, then under the sanitizers, which g++
# supports on i386), with GoogleTest built for -m32 from the sources Debian's
# googletest package ships. ZAL_SKIP_32BIT=1 leaves it out,
# ZAL_SKIP_32BIT_SANITIZE=1 only its sanitizer build.
run_32bit_leg() {
  local probe='int main() { return 0; }'
  if ! printf '%s\n' "$probe" | g++ -m32 -x c++ - -o /dev/null 2>/dev/null; then
    echo "Installing g++-multilib for the 32-bit build"
    apt-get update -qq && apt-get install -y -qq g++-multilib
  fi
  local gtest_source=/usr/src/googletest
  if [ ! -e "$gtest_source/CMakeLists.txt" ]; then
    apt-get update -qq && apt-get install -y -qq googletest
  fi
  # Built once per build tree, outside the source tree; the suite's
  # find_package(GTest) finds it through the prefix path.
  local gtest=$PWD/build/gtest-m32
  if [ ! -e "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
    echo "== GoogleTest for -m32"
    cmake -S "$gtest_source" -B "$gtest/build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_INSTALL_PREFIX="$gtest/install" >/dev/null
    cmake --build "$gtest/build" -j "$jobs" >/dev/null
    cmake --install "$gtest/build" >/dev/null
  fi
  local m32=(-DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_PREFIX_PATH="$gtest/install")
  echo "== 32-bit Release build and tests"
  run_suite build/release32 -DCMAKE_BUILD_TYPE=Release "${m32[@]}"
  if [ "${ZAL_SKIP_32BIT_SANITIZE:-0}" != 1 ]; then
    echo "== 32-bit Debug build and tests under ASan + UBSan"
    run_suite build/asan32 -DCMAKE_BUILD_TYPE=Debug -DZAL_SANITIZE=ON -DZAL_BUILD_BENCHMARKS=OFF \
      "${m32[@]}"
  fi
}

if [ "${ZAL_SKIP_32BIT:-0}" != 1 ]; then
  run_32bit_leg
fi

if command -v clang++ >/dev/null && [ "${ZAL_SKIP_FUZZ:-0}" != 1 ]; then
  echo "== Fuzz targets, briefly, on their saved corpora"
  cmake -S . -B build/fuzz "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
    -DZAL_SANITIZE=ON -DZAL_BUILD_TESTS=OFF -DZAL_BUILD_BENCHMARKS=OFF -DZAL_BUILD_FUZZERS=ON >/dev/null
  cmake --build build/fuzz -j "$jobs"
  scripts/run_fuzzers.sh build/fuzz "${ZAL_FUZZ_SECONDS:-30}"
fi
