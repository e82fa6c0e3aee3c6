#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test layer: native core, page logic and
# the real program end to end under a private X server; then the core's tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzz target for a bounded time, from
# a second build folder made with clang.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh --for-tests
ctest --test-dir build --output-on-failure "$@"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DWC_BUILD_PROGRAM=OFF -DWC_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$(nproc)"
ctest --test-dir build-sanitize --output-on-failure "$@"
