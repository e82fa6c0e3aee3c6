#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test layer: native core, page logic and
# the real program end to end under a private X server.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh --for-tests
ctest --test-dir build --output-on-failure "$@"
