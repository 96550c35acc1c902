#!/bin/sh
# The decoder against zlib, in two views, printed as ratio tables:
#   1. as shipped: the decoder built by the win32 preset exactly as for the
#      stub (clang through the stub's launcher, the stub's options and each
#      file's own, the stub's memcpy and memset, optimised as one program by
#      the stub's whole-program step), and zlib for the same
#      target (Debian's mingw-w64 build), timed in one Win32 program under
#      Wine on 64 MiB text, binary and mixed inputs
#      (zlib level 6 streams); wall time of each decoding call over REPS
#      repetitions (default 7), the two decoders alternating, min and median;
#   2. callgrind: instructions per output byte of a native (x86-64) build of
#      the decoder, each file with the stub's optimisation and code options
#      for it (read from the win32 preset's compile commands; the i686-only
#      -m options left out), on 4 MiB inputs of the same kinds.
# Not a test: it checks the output and reports, it does not fail on a figure.
# Needs what setup.sh installs (mingw-w64 zlib, Wine, valgrind).
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
reps=${REPS:-7}

cmake --preset win32 >/dev/null
cmake --build --preset win32 --target inflate_timing -j8 >/dev/null
timing=$root/build/win32/bench/win32/inflate_timing.exe
# The decoder's object must reach nothing but itself and the system's DLLs,
# as in the stub: a call into the C runtime linked for the timing program
# would take its arguments in the wrong registers.
objects=build/win32/bench/win32/decoder_whole.obj
defined=$(i686-w64-mingw32-nm --defined-only $objects | awk 'NF == 3 {print $3}' | sort -u)
for name in $(i686-w64-mingw32-nm -u $objects | awk 'NF == 2 {print $2}' | sort -u); do
    case "$name" in __imp__*) continue ;; esac
    if ! printf '%s\n' "$defined" | grep -qxF "$name"; then
        echo "warning: the decoder's objects call $name outside the stub's own code; the timings differ from the stub's"
    fi
done

cmake -S . -B build/bench-host -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc \
    -DTSFX_SANITIZE=OFF "-DTSFX_BENCH_STUB_COMMANDS=$root/build/win32/compile_commands.json" >/dev/null
cmake --build build/bench-host --target bench_inflate -j8 >/dev/null
program=build/bench-host/bench/bench_inflate

work=build/bench-data
mkdir -p "$work"
# Inputs: text (licences and C headers), binary (shared libraries), and a mix
# of both with random bytes and long runs; 64 MiB and 4 MiB of each, with
# their raw zlib level 6 streams for the Win32 program.
/usr/bin/python3 - "$work" <<'PY'
import glob, os, random, sys, zlib
work = sys.argv[1]
MIB = 1 << 20

def gather(paths, size):
    out = bytearray()
    for p in paths:
        if len(out) >= size:
            break
        try:
            out += open(p, "rb").read()
        except OSError:
            pass
    return bytes(out[:size])

def write(name, data, stream):
    with open(os.path.join(work, name), "wb") as f:
        f.write(data)
    if stream:
        z = zlib.compressobj(6, zlib.DEFLATED, -15)
        with open(os.path.join(work, name + ".deflate"), "wb") as f:
            f.write(z.compress(data) + z.flush())

if not os.path.exists(os.path.join(work, "mix.deflate")):
    texts = sorted(glob.glob("/usr/share/common-licenses/*")) + sorted(glob.glob("/usr/include/**/*.h", recursive=True))
    libraries = sorted(p for p in glob.glob("/usr/lib/x86_64-linux-gnu/*.so*") if os.path.isfile(p) and not os.path.islink(p))
    text = gather(texts, 64 * MIB)
    binary = gather(libraries, 64 * MIB)
    for scale, suffix, stream in ((16, "", True), (1, "-4m", False)):
        rnd = random.Random(1951)
        runs = b"".join(bytes([rnd.randrange(4)]) * rnd.randrange(1, 2000) for _ in range(1000 * scale))
        part = 1536 * 1024 * scale
        mix = text[:part] + rnd.randbytes(512 * 1024 * scale) + binary[:part] + runs
        write("text" + suffix, text[:4 * MIB * scale], stream)
        write("binary" + suffix, binary[:4 * MIB * scale], stream)
        write("mix" + suffix, mix, stream)
PY

# A private 32-bit Wine prefix, its server kept running during the timings.
export WINEPREFIX="$root/build/bench-wine" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
fi
wineserver -p 2>/dev/null || true  # one may be running already
trap 'wineserver -k' EXIT

echo "As shipped: i686 under Wine, wall seconds per decoding call, $reps repetitions"
printf '%-8s %9s %9s %9s %9s %9s %9s %9s\n' input MiB ours-min ours-med zlib-min zlib-med ratio-min ratio-med
for name in text binary mix; do
    set -- $(cd "$work" && wine "$timing" "$name.deflate" "$name" "$reps")
    awk -v n="$name" -v s="$1" -v om="$2" -v od="$3" -v zm="$4" -v zd="$5" 'BEGIN {
        printf "%-8s %9.1f %9.4f %9.4f %9.4f %9.4f %8.2fx %8.2fx\n", n, s / 1048576, om, od, zm, zd, om / zm, od / zd }'
done
echo

count() {  # decoder file -> instructions counted inside the decoding call
    out="$work/callgrind.$1.$(basename "$2")"
    fn=DecodeOurs
    [ "$1" = zlib ] && fn=DecodeZlib
    valgrind --tool=callgrind --toggle-collect=$fn --callgrind-out-file="$out" \
        "$program" "$1" "$2" >/dev/null 2>&1
    sed -n 's/^summary: *//p; s/^totals: *//p' "$out" | head -n 1 | awk '{print $1}'
}

echo "Callgrind: x86-64 with the stub's options for each decoder file, instructions per output byte"
printf '%-8s %10s %10s %12s %12s %10s %10s %7s\n' input bytes deflated ours zlib ours/B zlib/B ratio
for name in text binary mix; do
    file="$work/$name-4m"
    set -- $("$program" ours "$file")
    size=$1
    deflated=$2
    ours=$(count ours "$file")
    zlib=$(count zlib "$file")
    awk -v n="$name" -v s="$size" -v d="$deflated" -v o="$ours" -v z="$zlib" 'BEGIN {
        printf "%-8s %10d %10d %12d %12d %10.2f %10.2f %6.2fx\n", n, s, d, o, z, o / s, z / s, o / z }'
done
