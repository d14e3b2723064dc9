#!/usr/bin/env bash
# Builds the Debian package of Vantrel (vantrel_<version>_<arch>.deb).
#   scripts/package.sh                 Release build in ./build-package
#   BUILD_DIR=build scripts/package.sh  package an existing build instead
# Install it with: sudo apt install ./build-package/vantrel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build-package}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    # The package holds the two programs and their data; tests and
    # benchmarks are left out of this build.
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF
fi
cmake --build "$BUILD_DIR" -j "$(nproc)"
(cd "$BUILD_DIR" && cpack -G DEB)
ls -1 "$BUILD_DIR"/vantrel_*.deb
