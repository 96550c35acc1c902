"""Disk sets: an archive spread over three disks in drive A:, whose volume
labels read "PKBACK# 001" to "PKBACK# 003", read as ".EXE" segments (the
self-extractor is the first) and as ".ZIP" segments. The disk is changed
between the prompts through Wine's mount manager, as a user would swap it.
The first cut lies inside a member's data, the second right before a local
header, so both the data path and the signature read switch disks."""

import shutil

import pytest

import bench
import extract_support as z

q = bench.script_text
MAIN = "wait dialog has=106"

MEMBERS = [("one.txt", b"first member of the set\r\n" * 400),
           ("two.bin", bytes(range(256)) * 60),
           ("three.txt", b"third member, on the last disk\r\n" * 50)]


def split_archive():
    members = [z.Member(name, data, method=8 if name.endswith(".txt") else 0) for name, data in MEMBERS]
    whole = z.archive(members)
    first_data = members[0].offset + 30 + len(members[0].name)
    cut1 = first_data + members[0].csize // 2
    cut2 = members[2].offset
    return [whole[:cut1], whole[cut1:cut2], whole[cut2:]]


def prompt(disk):
    return f"Please insert disk {disk} in drive A:."


@pytest.mark.parametrize("segments", ["EXE", "ZIP"])
def test_three_disks(fresh_wine, tmp_path, segments):
    wine = fresh_wine
    parts = split_archive()
    disks = [tmp_path / f"disk{i}" for i in (1, 2, 3)]
    for disk in disks:
        disk.mkdir()
    options = ["--disk-set", "--test-raw-archive", "--no-password-flag"]
    if segments == "EXE":
        options.append("--exe-segments")
    first = z.write(str(tmp_path / "first.zip"), parts[0])
    exe = disks[0] / "SET.EXE"
    bench.make_sfx(first, exe, *options)
    if segments == "ZIP":
        (disks[0] / "SET.ZIP").write_bytes(parts[0])
    for disk, part in zip(disks[1:], parts[1:]):
        (disk / f"SET.{segments}").write_bytes(part)
    for number, disk in enumerate(disks, 1):
        bench.set_label(disk, f"PKBACK# {number:03d}")
    out = wine.drive_c / "set_out"
    shutil.rmtree(out, ignore_errors=True)
    result = wine.run("A:\\SET.EXE", script=[
        MAIN, "set 106 " + q(wine.win_path(out)), "press 1",
        f"wait box text={q(prompt(2))}", f"drive a: {q(str(disks[1]))} removable", "press OK",
        f"wait box text={q(prompt(3))}", f"drive a: {q(str(disks[2]))} removable", "press OK",
        f"wait box text={q('3 file(s) unzipped successfully')}", "press OK",
        # A disk set shows the meter at once: the status line stays hidden.
        MAIN, "expect visible.109=0 visible.201=0",
        "press 2", "exit code=0"], drives={"a": (str(disks[0]), "PKBACK# 001")})
    assert z.tree(out) == dict(MEMBERS)
    assert [b.caption for b in result.boxes] == ["Tolvane Self-Extractor"] * 3
