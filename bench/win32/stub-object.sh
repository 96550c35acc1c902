#!/bin/sh
# Compiler launcher of the benchmark's copies of the stub's files:
#   stub-object.sh <the stub's launcher and compiler command...>
# compiles exactly as the stub does, then renames the C library names that
# the compiler calls behind the code's back (memcpy, memset, strlen) in the
# object. With the stub's flags those calls pass their arguments in
# registers, as the stub's own runtime_support.cpp (compiled here too, and
# renamed the same way) expects; the timing program links the C runtime,
# whose routines of those names take them on the stack.
set -e
"$@"
output=
while [ $# -gt 0 ]; do
    if [ "$1" = -o ]; then output=$2; fi
    shift
done
exec i686-w64-mingw32-objcopy \
    --redefine-sym _memcpy=_StubMemcpy --redefine-sym _memset=_StubMemset \
    --redefine-sym _strlen=_StubStrlen "$output"
