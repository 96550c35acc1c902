#!/bin/sh
# Runs every test: builds both presets, the native unit tests (CTest), a
# short fuzzing pass when the fuzz targets are built, and the end-to-end
# tests of the stub under Wine (pytest).
set -e
cd "$(dirname "$0")"
./build.sh
ctest --preset host
if [ -x tests/fuzz/smoke.sh ]; then tests/fuzz/smoke.sh; fi
if ls tests/e2e/test_*.py >/dev/null 2>&1; then
    /usr/bin/python3 -m pytest -q -p no:cacheprovider -rfE tests/e2e "$@"
fi
