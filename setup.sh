#!/bin/bash
# Brings the Debian 12 packages that the builds, the tests and the benchmarks
# need; ./demo.sh, ./test.sh and .ci/run call it before they build. This is
# the one list of those packages. Run as root, it adds the i386 architecture
# (for 32-bit Wine) and installs exactly what is missing; run by anyone else
# with packages missing, it names them and the command that installs them,
# and fails. With everything present it only checks (one dpkg query).
set -euo pipefail

PACKAGES=(
    # the builds: the stub and the Win32 test programs, the host tools and tests
    cmake make g++ g++-mingw-w64-i686 clang llvm-14 libclang-rt-14-dev libgtest-dev zlib1g-dev git
    # the Wine test bench: 32-bit Wine, a private X server for screenshots
    wine wine32:i386 xvfb xauth imagemagick
    # the test runner and the fixture makers
    python3 python3-pytest python3-pytest-xdist zip unzip p7zip-full
    # the benchmarks: instruction counts, zlib built for Win32 as the decoder's reference
    valgrind libz-mingw-w64-dev
)

# Prints the names of PACKAGES that are not installed, one a line. A name
# may carry an architecture ("wine32:i386"); without one any architecture
# counts.
missing_packages() {
    local names=() package
    for package in "${PACKAGES[@]}"; do names+=("${package%%:*}"); done
    local -A have=()
    local name arch status
    while read -r name arch status; do
        [ "$status" = "installed" ] || continue
        have["$name"]=1
        have["$name:$arch"]=1
    done < <(dpkg-query -W -f='${Package} ${Architecture} ${db:Status-Status}\n' "${names[@]}" 2>/dev/null || true)
    for package in "${PACKAGES[@]}"; do
        [ -n "${have[$package]:-}" ] || echo "$package"
    done
}

mapfile -t missing < <(missing_packages)
i386=yes
dpkg --print-foreign-architectures | grep -qx i386 || i386=no
if ((${#missing[@]} == 0)) && [ "$i386" = yes ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    {
        echo "setup: missing Debian packages: ${missing[*]:-none}"
        echo "setup: install them as root with:"
        command="apt-get update && apt-get install -y ${missing[*]}"
        [ "$i386" = yes ] || command="dpkg --add-architecture i386 && $command"
        echo "    $command"
    } >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
[ "$i386" = yes ] || dpkg --add-architecture i386
if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    apt-get update -q
    apt-get install -y -q "${missing[@]}" </dev/null
fi
