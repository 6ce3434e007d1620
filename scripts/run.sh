#!/usr/bin/env bash
# Installs the packages, builds the program and starts it in ./workdir.
# The first start creates the encrypted database and its key file there.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
. scripts/configure.sh
configure build-app -DHM_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
cmake --build build-app -j"$(nproc)" --target HMQR5800
mkdir -p workdir
cd workdir
exec ../build-app/src/app/HMQR5800 "$@"
