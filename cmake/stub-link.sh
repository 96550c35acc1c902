#!/bin/sh
# Link launcher of the stub: CMake calls it as
#   stub-link.sh CLANG <the link command>
# The stub's sources are compiled to LLVM bitcode (-flto). Before the
# toolchain's ld runs, the bitcode objects of the archive CMake hands to the
# link are joined into one module, every symbol but the entry point, the
# header block and the runtime functions the code generator calls is made
# internal, the module is optimised as a whole for size and compiled into
# one object, which then takes the archive's place on the link line. The
# layout stays the linker script's (cmake/stub.ld), which ld.lld does not
# read for PE images. Other commands of the link rule run unchanged.
set -e
clang="$1"
shift
archive=""
for arg in "$@"; do
    case "$arg" in *objects.a) archive="$arg" ;; esac
done
case "$1" in *ar|*cmake) archive="" ;; esac
if [ -z "$archive" ]; then exec "$@"; fi

bin=$(dirname "$(readlink -f "$clang")")
if [ ! -x "$bin/llvm-ar" ]; then
    echo "stub-link.sh: $bin/llvm-ar is missing (Debian package llvm-14)" >&2
    exit 1
fi
work="$archive.lto"
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && "$bin/llvm-ar" x "../$(basename "$archive")")
bitcode=""
native=""
for member in "$work"/*; do
    if [ "$(head -c 4 "$member" | od -An -tx1 | tr -d ' \n')" = "4243c0de" ]; then
        bitcode="$bitcode $member"
    else
        native="$native $member"
    fi
done
keep=$(printf '\001_EntryPoint@0,HeaderBlock,memcpy,memset,strlen')
"$(dirname "$0")/whole_program.sh" "$clang" "$keep" "$work/whole.obj" $bitcode

# The archive's place on the link line goes to the one object and to any
# object that is not bitcode (the generated resources).
first=1
for arg in "$@"; do
    if [ $first = 1 ]; then set --; first=0; fi
    case "$arg" in
        -Wl,--whole-archive|-Wl,--no-whole-archive) ;;
        "$archive") set -- "$@" "$work/whole.obj" $native ;;
        *) set -- "$@" "$arg" ;;
    esac
done
exec "$@"
