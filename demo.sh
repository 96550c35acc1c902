#!/bin/sh
# The main job on the embedded example: builds the stub and the builder, makes
# a self-extractor of examples/archive, and unpacks it unattended under Wine.
set -e
cd "$(dirname "$0")"
./setup.sh
./build.sh >/dev/null
exec /usr/bin/python3 examples/demo.py
