#!/bin/sh
# Instructions per output byte of our Inflate against zlib's inflate on the
# same raw streams (zlib level 6), counted with callgrind over the decoding
# call alone, printed as a ratio table. Builds the host preset's benchmark
# program first. Not a test: it checks the output and reports, it does not
# fail on a figure.
set -e
cd "$(dirname "$0")/.."
cmake --preset host >/dev/null
cmake --build --preset host --target bench_inflate -j8 >/dev/null
program=build/host/bench/bench_inflate
work=build/host/bench/data
mkdir -p "$work"

# Inputs: text (licences and C headers), a binary (the cmake executable), and
# a mix of both with random bytes and long runs.
mib=$((1024 * 1024))
cat /usr/share/common-licenses/* $(ls /usr/include/*.h | sort) | head -c $((4 * mib)) > "$work/text"
head -c $((4 * mib)) "$(command -v cmake)" > "$work/binary"
/usr/bin/python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
rnd = random.Random(1951)
text = open(work + "/text", "rb").read()
binary = open(work + "/binary", "rb").read()
runs = b"".join(bytes([rnd.randrange(4)]) * rnd.randrange(1, 2000) for _ in range(1000))
noise = bytes(rnd.getrandbits(8) for _ in range(512 * 1024))
open(work + "/mix", "wb").write(text[:1536 * 1024] + noise + binary[:1536 * 1024] + runs)
PY

count() {  # decoder file -> instructions counted inside the decoding call
    out="$work/callgrind.$1.$(basename "$2")"
    fn=DecodeOurs
    [ "$1" = zlib ] && fn=DecodeZlib
    valgrind --tool=callgrind --toggle-collect=$fn --callgrind-out-file="$out" \
        "$program" "$1" "$2" >/dev/null 2>&1
    sed -n 's/^summary: *//p; s/^totals: *//p' "$out" | head -n 1 | awk '{print $1}'
}

printf '%-8s %10s %10s %12s %12s %10s %10s %7s\n' input bytes deflated ours zlib ours/B zlib/B ratio
for name in text binary mix; do
    file="$work/$name"
    set -- $("$program" ours "$file")
    size=$1
    deflated=$2
    ours=$(count ours "$file")
    zlib=$(count zlib "$file")
    awk -v n="$name" -v s="$size" -v d="$deflated" -v o="$ours" -v z="$zlib" 'BEGIN {
        printf "%-8s %10d %10d %12d %12d %10.2f %10.2f %6.2fx\n", n, s, d, o, z, o / s, z / s, o / z }'
done
