#!/usr/bin/env bash
# Builds and runs every test in stages: a Release build, then a Debug build
# under AddressSanitizer and UndefinedBehaviorSanitizer that stops at the first
# report, then both again as a 32-bit build (-m32), then, when clang is
# present, each fuzz target briefly on its saved corpus. Needs: cmake, g++,
# GoogleTest (libgtest-dev, libgmock-dev); g++-multilib for the 32-bit builds
# (installed when missing); Google Benchmark and clang are optional.
#
# Passing steps print nothing; a failed configure, build, test or fuzz run is
# printed in full. Each stage ends with one line, e.g.
#   == Release: 3450 of 3450 tests passed (1 skipped) in 2m05s
#   == Fuzz: 9 targets, 1234567 runs, none failed in 0m31s
# and the script's status is 1 when any stage failed. Every stage keeps its
# logs in its build folder (build/<stage>/zal_*.log); the fuzz targets keep
# the inputs they find in build/fuzz/corpus/ and what fails in
# build/fuzz/artifacts/, so a run leaves the source tree as it was.
#   ZAL_SKIP_32BIT=1 skips both 32-bit stages, ZAL_SKIP_32BIT_SANITIZE=1 only
#   the 32-bit sanitizer stage; ZAL_SKIP_FUZZ=1 skips the fuzz stage; ZAL_FUZZ_SECONDS (default 30) sets
#   how long each target runs; ZAL_JOBS (default: every processor) how many
#   build steps and tests run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
jobs=${ZAL_JOBS:-$(nproc 2>/dev/null || echo 4)}

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

# What ended each stage, printed again at the very end.
summaries=()
failed=0

elapsed_since() {
  local seconds=$((SECONDS - $1))
  printf '%dm%02ds' $((seconds / 60)) $((seconds % 60))
}

# stage_done NAME START OK TEXT: the stage's last line.
stage_done() {
  local line
  line="== $1: $4 in $(elapsed_since "$2")"
  echo "$line"
  summaries+=("$line")
  [ "$3" = ok ] || failed=1
}

# The summary of every stage, and the script's status.
finish() {
  echo "== Summary"
  printf '%s\n' "${summaries[@]}"
  exit "$failed"
}

# A failed build, without the progress lines of the steps that worked.
show_build_log() {
  grep -v -E '^\[[0-9]+/[0-9]+\] ' "$1" || true
}

# configure_and_build NAME DIR CMAKE_ARGS...: false, with the log printed,
# when either fails.
configure_and_build() {
  local name=$1 dir=$2
  shift 2
  mkdir -p "$dir"
  local log=$dir/zal_build.log
  echo "== $name: configuring and building in $dir"
  if ! cmake -S . -B "$dir" "${generator[@]}" "$@" >"$log" 2>&1; then
    cat "$log"
    return 1
  fi
  if ! cmake --build "$dir" -j "$jobs" >>"$log" 2>&1; then
    show_build_log "$log"
    return 1
  fi
}

# test_stage NAME DIR CMAKE_ARGS...: builds DIR and runs its tests. A failed
# test is printed with its whole output; the passed ones are only counted.
test_stage() {
  local name=$1 dir=$2
  shift 2
  local start=$SECONDS
  if ! configure_and_build "$name" "$dir" -DZAL_WERROR=ON "$@"; then
    stage_done "$name" "$start" failed "the build failed"
    return
  fi
  local log=$dir/zal_ctest.log status=0
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure >"$log" 2>&1 || status=$?
  local total failures skipped
  total=$(sed -n 's/^.* tests failed out of \([0-9]*\)$/\1/p' "$log")
  failures=$(sed -n 's/^.*, \([0-9]*\) tests failed out of [0-9]*$/\1/p' "$log")
  skipped=$(sed -n '/^The following tests did not run:/,/^$/p' "$log" | grep -c -E '^\s+[0-9]+ - ' || true)
  if [ "$status" -ne 0 ] || [ -z "$total" ]; then
    # Everything but the tests that passed or were skipped, the start of each
    # test and ctest's preamble; the dots that pad a test's name are cut.
    grep -v -E -e '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*(Passed|\*\*\*Skipped) +[0-9.]+ sec$' \
      -e '^ +Start +[0-9]+: ' \
      -e '^(Test project |Internal ctest changing|Constructing a list of tests|Updating test list|Added 0 tests|Checking test dependency graph)' \
      "$log" | sed -E 's/ \.{4,}/ .../' || true
  fi
  if [ -z "$total" ]; then
    stage_done "$name" "$start" failed "ctest ended with status $status before it counted the tests"
    return
  fi
  local passed=$((total - failures - skipped)) text
  text="$passed of $total tests passed"
  [ "$skipped" -gt 0 ] && text+=" ($skipped skipped)"
  [ "$failures" -gt 0 ] && text+=", $failures FAILED"
  if [ "$status" -eq 0 ]; then
    stage_done "$name" "$start" ok "$text"
  else
    stage_done "$name" "$start" failed "$text"
  fi
}

fuzz_stage() {
  local dir=build/fuzz start=$SECONDS
  if ! configure_and_build Fuzz "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
    -DZAL_SANITIZE=ON -DZAL_BUILD_TESTS=OFF -DZAL_BUILD_BENCHMARKS=OFF -DZAL_BUILD_FUZZERS=ON
  then
    stage_done Fuzz "$start" failed "the build failed"
    return
  fi
  echo "== Fuzz: each target for ${ZAL_FUZZ_SECONDS:-30} s"
  local text
  if text=$(scripts/run_fuzzers.sh "$dir" "${ZAL_FUZZ_SECONDS:-30}"); then
    stage_done Fuzz "$start" ok "$text"
  else
    stage_done Fuzz "$start" failed "$text"
  fi
}

# The 32-bit leg: the stack is for 32-bit microcontrollers, so the whole
# suite runs again with -m32 (Release, then under the sanitizers, which g++
# supports on i386), with GoogleTest built for -m32 from the sources Debian's
# googletest package ships.
run_32bit_leg() {
  local leg_start=$SECONDS
  if ! links_m32; then
    echo "Installing g++-multilib for the 32-bit build"
    if ! install_packages g++-multilib; then
      stage_done "32-bit" "$leg_start" failed "installing g++-multilib failed"
      return
    fi
  fi
  local gtest_source=/usr/src/googletest
  if [ ! -e "$gtest_source/CMakeLists.txt" ]; then
    echo "Installing googletest's sources for the 32-bit build"
    if ! install_packages googletest; then
      stage_done "32-bit" "$leg_start" failed "installing googletest failed"
      return
    fi
  fi
  # Built once per build tree, outside the source tree; the suite's
  # find_package(GTest) finds it through the prefix path.
  local gtest=$PWD/build/gtest-m32
  if [ ! -e "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
    local start=$SECONDS log=$gtest/zal_build.log
    mkdir -p "$gtest"
    echo "== GoogleTest for -m32: building in $gtest"
    if ! { cmake -S "$gtest_source" -B "$gtest/build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_INSTALL_PREFIX="$gtest/install" &&
      cmake --build "$gtest/build" -j "$jobs" && cmake --install "$gtest/build"; } >"$log" 2>&1; then
      show_build_log "$log"
      stage_done "GoogleTest for -m32" "$start" failed "the build failed"
      return
    fi
  fi
  local m32=(-DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_PREFIX_PATH="$gtest/install")
  test_stage "32-bit Release" build/release32 -DCMAKE_BUILD_TYPE=Release "${m32[@]}"
  if [ "${ZAL_SKIP_32BIT_SANITIZE:-0}" != 1 ]; then
    test_stage "32-bit ASan + UBSan" build/asan32 -DCMAKE_BUILD_TYPE=Debug -DZAL_SANITIZE=ON \
      -DZAL_BUILD_BENCHMARKS=OFF "${m32[@]}"
  fi
}

need_pkgs=()
[ -e /usr/include/gtest/gtest.h ] || need_pkgs+=(libgtest-dev)
[ -e /usr/include/gmock/gmock.h ] || need_pkgs+=(libgmock-dev)
command -v cmake >/dev/null || need_pkgs+=(cmake)
command -v g++ >/dev/null || need_pkgs+=(g++)
if [ ${#need_pkgs[@]} -gt 0 ]; then
  echo "Installing missing packages: ${need_pkgs[*]}"
  if ! install_packages "${need_pkgs[@]}"; then
    stage_done Setup "$SECONDS" failed "installing ${need_pkgs[*]} failed, so no stage ran"
    finish
  fi
fi

test_stage Release build/release -DCMAKE_BUILD_TYPE=Release

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
test_stage "ASan + UBSan" build/asan -DCMAKE_BUILD_TYPE=Debug -DZAL_SANITIZE=ON \
  -DZAL_BUILD_BENCHMARKS=OFF

if [ "${ZAL_SKIP_32BIT:-0}" != 1 ]; then
  run_32bit_leg
fi

if command -v clang++ >/dev/null && [ "${ZAL_SKIP_FUZZ:-0}" != 1 ]; then
  fuzz_stage
fi

finish
