#!/bin/sh
# Renames, in the benchmark's copy of the stub's code (one object), the C
# library names that the compiler calls behind the code's back (memcpy,
# memset, strlen):
#   stub-object.sh OBJECT
# With the stub's flags those calls pass their arguments in registers, as the
# stub's own runtime_support.cpp (in the same object) expects; the timing
# program links the C runtime, whose routines of those names take them on the
# stack.
set -e
exec i686-w64-mingw32-objcopy \
    --redefine-sym _memcpy=_StubMemcpy --redefine-sym _memset=_StubMemset \
    --redefine-sym _strlen=_StubStrlen "$1"
