#!/usr/bin/env bash
# Installs the packages, builds everything and runs every test, then builds
# the edition without Bluetooth LE and runs the instrument tests against it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc)
# The instrument tests run hours of instrument time on a fast clock against
# simulators in real threads; more computing tests at once than cores (and
# than four) only starve them. Most of the run and calibration tests only
# wait for their simulated instruments in real time: CTest gets four slots a
# core, a computing test takes four, a waiting one (WAITS in
# cmake/HmTesting.cmake, HM_TEST_SLOTS_PER_CORE) one.
cores=$(( jobs < 4 ? jobs : 4 ))
test_jobs=$(( cores * 4 ))

. scripts/configure.sh

# Release, as scripts/run.sh builds the program: the tests check the code
# that ships, and without debug information the build takes about half as
# long (GCC writes the debug information of every precompiled header into
# each object that uses it).
configure build -DHM_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build build -j"$jobs"
# A failing test does not keep the other edition from being built and
# tested: the script fails at the end if either did.
failed=()
(cd build && ctest --output-on-failure -j"$test_jobs") || failed+=(build)

# The edition without Bluetooth LE: only what its instrument tests need.
configure build-noble -DHM_BUILD_TESTS=ON -DHM_WITH_BLE=OFF -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build build-noble -j"$jobs" --target hm_instruments_tests
(cd build-noble && ctest --output-on-failure -j"$test_jobs" -L instruments) || failed+=(build-noble)

if [ ${#failed[@]} -gt 0 ]; then
  echo "tests failed in: ${failed[*]}" >&2
  exit 1
fi
