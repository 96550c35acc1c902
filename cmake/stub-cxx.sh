#!/bin/sh
# Compiler launcher of the stub's sources: CMake calls it as
#   stub-cxx.sh CLANG <the toolchain's g++> <arguments>
# and the file is compiled by clang for i686-w64-mingw32 (the same mingw-w64
# headers) instead; clang's -Oz code is about 15% smaller than GCC's.
clang="$1"
shift 2
exec "$clang" --target=i686-w64-mingw32 "$@"
