#!/bin/sh
# Runs every test: builds both presets, the native unit tests (CTest), a
# short fuzzing pass when the fuzz targets are built, and the end-to-end
# tests of the stub under Wine (pytest).
set -e
cd "$(dirname "$0")"
./setup.sh
./build.sh
ctest --preset host
if [ -x tests/fuzz/smoke.sh ]; then tests/fuzz/smoke.sh; fi
if ls tests/e2e/test_*.py >/dev/null 2>&1; then
    # Four workers when pytest-xdist is there, each with its own Wine
    # prefixes; "-n 0" on the command line runs them one by one.
    workers=""
    if /usr/bin/python3 -c 'import xdist' 2>/dev/null; then workers="-n 4"; fi
    /usr/bin/python3 -m pytest -q -p no:cacheprovider -rfE $workers tests/e2e "$@"
fi
