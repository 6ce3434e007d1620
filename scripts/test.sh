#!/usr/bin/env bash
# Installs the packages, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DHM_BUILD_TESTS=ON "$@"
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)"
