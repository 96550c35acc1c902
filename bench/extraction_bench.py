#!/usr/bin/python3
"""Extraction benchmark: a self-extractor under Wine against its floor (the
program in bench/floor/, which does exactly the stub's I/O: 2,048-byte reads
and writes, a message loop after every write, CRC-32, a meter window updated
every 64 KiB; zlib inflates its deflated members), against native Info-ZIP
unzip and against cp, on 64 MiB of members (text and binary), stored and
deflated. The commands of one comparison run in turn, A B A B ..., after one
warm-up run each, and every ratio is taken pair by pair, so a change in the
machine's load between pairs does not bend it. Prints, per comparison, the
median and minimum of the ratios and the median wall times, and the stub's
size.

    bench/extraction_bench.py [--size-mib N] [--runs N] [--keep DIR]

Needs ./build.sh first (the stub and the builder) and i686-w64-mingw32-gcc
with zlib for mingw-w64 (the floor is built here)."""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STUB = os.path.join(ROOT, "build", "win32", "tsfx32.exe")
BUILDER = os.path.join(ROOT, "build", "host", "tools", "tsfx-build")
FLOOR_SOURCE = os.path.join(ROOT, "bench", "floor", "floor.c")
FLOOR = os.path.join(ROOT, "build", "bench", "floor.exe")


def build_floor():
    if os.path.exists(FLOOR) and os.path.getmtime(FLOOR) >= os.path.getmtime(FLOOR_SOURCE):
        return
    os.makedirs(os.path.dirname(FLOOR), exist_ok=True)
    subprocess.run(["i686-w64-mingw32-gcc", "-O2", "-mwindows", "-o", FLOOR, FLOOR_SOURCE,
                    "-Wl,-Bstatic", "-lz", "-lgdi32", "-luser32"], check=True)


def make_members(folder, mib):
    """Half text (words with some structure), half binary (mixed runs of
    random and patterned bytes, compressible about as well as a program)."""
    rng = random.Random(7)
    words = [bytes(rng.choice(b"etaoinshrdlucmfwyp") for _ in range(rng.randint(2, 9)))
             for _ in range(5000)]
    half = mib * 1024 * 1024 // 2
    text = bytearray()
    line = 0
    while len(text) < half:
        line += 1
        text += b"%d: " % line + b" ".join(rng.choice(words) for _ in range(12)) + b"\n"
    binary = bytearray()
    while len(binary) < half:
        if rng.random() < 0.5:
            binary += rng.randbytes(rng.randint(16, 512))
        else:
            binary += bytes([rng.randrange(256)]) * rng.randint(4, 64) + bytes(range(rng.randint(8, 200)))
    paths = []
    for name, data in (("text.txt", text[:half]), ("binary.bin", binary[:half])):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        paths.append(path)
    return paths


def make_archive(paths, out, method):
    with zipfile.ZipFile(out, "w", method, compresslevel=6 if method == zipfile.ZIP_DEFLATED else None) as z:
        for p in paths:
            z.write(p, os.path.basename(p))
    return out


def wine_env(prefix):
    env = dict(os.environ, WINEPREFIX=prefix, WINEARCH="win32", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=", TZ="UTC")
    env.pop("DISPLAY", None)
    return env


def make_prefix(prefix):
    env = wine_env(prefix)
    subprocess.run(["wineboot", "-i"], env=env, check=True, capture_output=True)
    for key, name, kind, value in (
            (r"HKCU\Software\Wine\WineDbg", "ShowCrashDialog", "REG_DWORD", "0"),
            (r"HKCU\Software\Wine\Drivers", "Graphics", "REG_SZ", "null")):
        subprocess.run(["wine", "reg", "add", key, "/v", name, "/t", kind, "/d", value, "/f"],
                       env=env, check=True, capture_output=True)
    subprocess.run(["wineserver", "-k"], env=env)
    subprocess.run(["wineserver", "-w"], env=env)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def timed(command, env, out):
    """Wall time of one run into an empty out folder."""
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    start = time.perf_counter()
    subprocess.run(command, env=env, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def alternate(ours, theirs, env, out, runs):
    """Runs ours and theirs in turn, one warm-up each first; returns the
    median and minimum of the pairwise ratios and both median times."""
    timed(ours, env, out)
    timed(theirs, env, out)
    pairs = [(timed(ours, env, out), timed(theirs, env, out)) for _ in range(runs)]
    ratios = [a / b for a, b in pairs]
    return (statistics.median(ratios), min(ratios),
            statistics.median(a for a, _ in pairs), statistics.median(b for _, b in pairs))


def check_output(paths, out, label):
    for p in paths:
        extracted = os.path.join(out, os.path.basename(p))
        with open(extracted, "rb") as a, open(p, "rb") as b:
            if a.read() != b.read():
                sys.exit(f"{label}: {extracted} differs from its source")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size-mib", type=int, default=64)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--keep", help="work folder to use and keep")
    args = parser.parse_args()
    for tool in (STUB, BUILDER):
        if not os.path.exists(tool):
            sys.exit(f"missing {tool}: run ./build.sh first")
    build_floor()

    work = args.keep or tempfile.mkdtemp(prefix="tsfx-bench-")
    os.makedirs(work, exist_ok=True)
    prefix = os.path.join(work, "prefix")
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        make_prefix(prefix)
    env = wine_env(prefix)
    server = subprocess.Popen(["wineserver", "-p", "-f"], env=env)
    try:
        members = os.path.join(work, "members")
        os.makedirs(members, exist_ok=True)
        paths = make_members(members, args.size_mib)
        out = os.path.join(work, "out")
        rows = []
        for label, method in (("stored", zipfile.ZIP_STORED), ("deflated", zipfile.ZIP_DEFLATED)):
            archive = make_archive(paths, os.path.join(work, f"{label}.zip"), method)
            sfx = os.path.join(work, f"{label}.exe")
            subprocess.run([BUILDER, "--quiet", STUB, archive, sfx], check=True)
            stub = ["wine", sfx, "-auto", windows_path(out)]
            # The floor reads the self-extractor itself, from its first local header on.
            floor = ["wine", FLOOR, windows_path(sfx), windows_path(out)]
            for name, command in (("stub", stub), ("floor", floor)):
                timed(command, env, out)
                check_output(paths, out, f"{label} {name}")
            others = (("floor", floor), ("unzip", ["unzip", "-q", "-o", archive, "-d", out]),
                      ("cp", ["cp"] + paths + [out]))
            for name, command in others:
                rows.append((f"{label}: stub / {name}",) + alternate(stub, command, env, out, args.runs))

        total = sum(os.path.getsize(p) for p in paths)
        print(f"members: {len(paths)} files, {total / 1048576:.1f} MiB; {args.runs} runs of each, alternated")
        print(f"{'comparison':24} {'median':>7} {'min':>7} {'stub s':>8} {'other s':>8}")
        for name, median, low, ours, theirs in rows:
            print(f"{name:24} {median:7.2f} {low:7.2f} {ours:8.3f} {theirs:8.3f}")
        print(f"stub size: {os.path.getsize(STUB)} bytes")
    finally:
        subprocess.run(["wineserver", "-k"], env=env)
        server.wait()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
