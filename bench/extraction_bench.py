#!/usr/bin/python3
"""Extraction benchmark: a self-extractor under Wine against native Info-ZIP
unzip, into the same file system, on ~100 MiB of members (text and binary,
deflated; the same stored), and stored members against a plain copy.
Prints a table of best-of-N wall times, their ratios and the stub's size.

    bench/extraction_bench.py [--size-mib N] [--runs N] [--keep DIR]

Needs ./build.sh first (the stub and the builder)."""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STUB = os.path.join(ROOT, "build", "win32", "tsfx32.exe")
BUILDER = os.path.join(ROOT, "build", "host", "tools", "tsfx-build")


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


def best(runs, prepare, action):
    times = []
    for _ in range(runs):
        prepare()
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return min(times)


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size-mib", type=int, default=100)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--keep", help="work folder to use and keep")
    args = parser.parse_args()
    for tool in (STUB, BUILDER):
        if not os.path.exists(tool):
            sys.exit(f"missing {tool}: run ./build.sh first")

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
        sfx_times = {}
        for label, method in (("deflated", zipfile.ZIP_DEFLATED), ("stored", zipfile.ZIP_STORED)):
            archive = make_archive(paths, os.path.join(work, f"{label}.zip"), method)
            sfx = os.path.join(work, f"{label}.exe")
            subprocess.run([BUILDER, STUB, archive, sfx], check=True)
            unzip = best(args.runs, lambda: fresh(out),
                         lambda: subprocess.run(["unzip", "-q", "-o", archive, "-d", out], check=True))
            # One run untimed first, so that Wine's own start-up is warm.
            fresh(out)
            subprocess.run(["wine", sfx, "-auto", windows_path(out)], env=env, check=True)
            for p in paths:
                extracted = os.path.join(out, os.path.basename(p))
                if open(extracted, "rb").read() != open(p, "rb").read():
                    sys.exit(f"{label}: {extracted} differs from its source")
            wine_run = best(args.runs, lambda: fresh(out),
                            lambda: subprocess.run(["wine", sfx, "-auto", windows_path(out)],
                                                   env=env, check=True))
            sfx_times[label] = wine_run
            rows.append((f"{label}: self-extractor / unzip", wine_run, unzip))
        copy = best(args.runs, lambda: fresh(out),
                    lambda: subprocess.run(["cp"] + paths + [out], check=True))
        rows.append(("stored: self-extractor / cp", sfx_times["stored"], copy))

        # Wine's own cost of starting a program, for reading the table: the
        # self-extractor of an archive with one empty member.
        empty = os.path.join(work, "empty.zip")
        with zipfile.ZipFile(empty, "w") as z:
            z.writestr("empty.txt", b"")
        empty_sfx = os.path.join(work, "empty.exe")
        subprocess.run([BUILDER, STUB, empty, empty_sfx], check=True)
        start_cost = best(args.runs, lambda: fresh(out),
                          lambda: subprocess.run(["wine", empty_sfx, "-auto", windows_path(out)],
                                                 env=env, check=True))

        total = sum(os.path.getsize(p) for p in paths)
        print(f"members: {len(paths)} files, {total / 1048576:.1f} MiB uncompressed; best of {args.runs}")
        print(f"{'comparison':36} {'ours s':>8} {'theirs s':>9} {'ratio':>6}")
        for name, ours, theirs in rows:
            print(f"{name:36} {ours:8.3f} {theirs:9.3f} {ours / theirs:6.2f}")
        print(f"{'Wine start of a one-member run':36} {start_cost:8.3f}")
        print(f"stub size: {os.path.getsize(STUB)} bytes")
    finally:
        subprocess.run(["wineserver", "-k"], env=env)
        server.wait()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
