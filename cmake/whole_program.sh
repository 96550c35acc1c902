#!/bin/sh
# Optimises bitcode objects as one program and compiles them into one object:
#   whole_program.sh CLANG KEEP OUTPUT.obj BITCODE...
# The objects are joined into one module, every symbol but those of the
# comma-separated KEEP list (LLVM's names: a leading \001 takes a name as it
# stands, such as a stdcall one) is made internal, the module is optimised as a
# whole for size and compiled for i686-w64-mingw32. The stub's link
# (stub-link.sh) and the decoder benchmark's copy of the decoder
# (bench/win32) take the same steps, so the benchmark times the stub's code.
set -e
clang="$1"
keep="$2"
output="$3"
shift 3
bin=$(dirname "$(readlink -f "$clang")")
for tool in llvm-link opt; do
    if [ ! -x "$bin/$tool" ]; then
        echo "whole_program.sh: $bin/$tool is missing (Debian package llvm-14)" >&2
        exit 1
    fi
done
"$bin/llvm-link" "$@" -o "$output.bc"
"$bin/opt" "--internalize-public-api-list=$keep" -passes='internalize,default<Oz>' \
    "$output.bc" -o "$output.opt.bc"
"$clang" --target=i686-w64-mingw32 -Oz -march=i386 -mregparm=3 -ffunction-sections -c "$output.opt.bc" -o "$output"
rm -f "$output.bc" "$output.opt.bc"
