#!/bin/sh
# Builds both presets: the stub and the Win32 test programs (win32), the
# builder and the native tests (host).
set -e
cd "$(dirname "$0")"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j8
cmake --preset host >/dev/null
cmake --build --preset host -j8
