#!/usr/bin/env bash
# Installs what is missing, builds Orrindale and runs the whole test suite, then the
# tests of the code that parses users' bytes again under the sanitizers.
# Office tests start private headless LibreOffice instances of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
(cd "${BUILD_DIR:-build}" && ctest --output-on-failure -j "$(nproc)" --timeout 900)
scripts/test-sanitized.sh
