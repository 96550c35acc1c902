"""Runs that end on an error path, under Wine: a target on a small file
system that fills up (message 35), Abort and Cancel at a disk prompt in the
middle of a disk set, and a file cut short before its end record whose
HeaderBlock asks for no end-record check. A failed run puts "Unzip Aborted"
into the status line and ends the dialog at once, so the status line's
texts are read from Wine's trace of the program's calls."""

import hashlib
import shutil
import subprocess

import pytest

import bench
import extract_support as z
from test_extract_disk_sets import MEMBERS, prompt, split_archive

q = bench.script_text
MAIN = "wait dialog has=106"
TITLE = "Tolvane Self-Extractor"
STATUS_LINE = 109
ABORTED = "Unzip Aborted"
DISK_FULL = "Error writing to {path}.  Possible cause: disk full."
NEED_LABEL = ("The disk in the drive appears to be\nmissing or has an incorrect label.\n"
              "Insert disk number {disk}.")
READ_ERROR = "Error reading {exe}.  Possible cause: bad disk or file transfer error. <{code}>"


def digest(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def ends_aborted(result, texts):
    """The dialog ended after the failed run: "Unzip Aborted" was the status
    line's last text and no box came after the failure's own."""
    assert texts[STATUS_LINE][-1] == ABORTED, texts[STATUS_LINE]
    assert not any("unzipped successfully" in t for t in texts[STATUS_LINE])
    assert result.exit_code == 0


@pytest.fixture
def small_file_system(tmp_path):
    """A tmpfs of 256 KiB, mounted for this test alone."""
    mount_point = tmp_path / "small"
    mount_point.mkdir()
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", str(mount_point)],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        pytest.skip(f"a tmpfs cannot be mounted here: {mounted.stderr.strip()}")
    try:
        yield mount_point
    finally:
        # Lazily: the prefix's wineserver may still hold the drive open.
        subprocess.run(["umount", "--lazy", str(mount_point)], check=True)


# The second member, 1 MiB of zeros, fills the file system long before its
# end; the member behind it is never made, and a file that was there before
# the run keeps its bytes.
def test_disk_full_ends_the_run_with_message_35(fresh_wine, tmp_path, small_file_system):
    wine = fresh_wine
    (small_file_system / "before.txt").write_bytes(b"on the drive before the run\r\n")
    members = [("first.txt", b"fits on the small drive\r\n" * 20),
               ("big.bin", bytes(1 << 20)),
               ("after.txt", b"never reached\r\n")]
    archive = bench.zip_python(tmp_path / "full.zip", dict(members))
    exe = z.sfx_in(wine, "full", "full.exe", str(archive))
    sfx_digest = digest(exe)
    wine.set_drive("t", small_file_system, kind="hd")
    text = DISK_FULL.format(path="T:\\out\\big.bin")
    result, texts = z.run_tracing_item_texts(wine, exe, [
        MAIN, "set 106 T:\\out", "press &Unzip",
        f"answer OK text={q(text)}", "exit code=0"])
    assert [(b.text, b.caption, b.buttons) for b in result.boxes] == [(text, TITLE, ["OK"])]
    ends_aborted(result, texts)
    found = z.tree(small_file_system)
    written = found.pop("out/big.bin")
    assert 0 < len(written) < 1 << 20 and written == bytes(len(written)), "the part written stays"
    assert found == {"before.txt": b"on the drive before the run\r\n", "out/": None,
                     "out/first.txt": members[0][1]}
    assert digest(exe) == sfx_digest


def disk_set(wine, tmp_path):
    """The three-disk set of ".EXE" segments in drive A:, disk 1 inserted,
    and an unlabelled disk to swap in."""
    parts = split_archive()
    disks = [tmp_path / f"disk{i}" for i in (1, 2, 3)]
    for disk in disks:
        disk.mkdir()
    first = z.write(str(tmp_path / "first.zip"), parts[0])
    bench.make_sfx(first, disks[0] / "SET.EXE", "--disk-set", "--exe-segments", "--test-raw-archive",
                   "--no-password-flag")
    for number, (disk, part) in enumerate(zip(disks, parts), 1):
        if number > 1:
            (disk / "SET.EXE").write_bytes(part)
        bench.set_label(disk, f"PKBACK# {number:03d}")
    unlabelled = tmp_path / "unlabelled"
    unlabelled.mkdir()
    shutil.copy(disks[1] / "SET.EXE", unlabelled / "SET.EXE")
    wine.set_drive("a", disks[0], "PKBACK# 001")
    return disks, unlabelled


# The run stops at the disk-2 prompt, in the middle of the first member's
# data: Cancel at the wrong-disk prompt, or Abort at the missing-label one
# that a disk without a label brings.
@pytest.mark.parametrize("give_up", ["cancel", "abort"])
def test_giving_up_at_a_disk_prompt_ends_the_run(fresh_wine, tmp_path, give_up):
    wine = fresh_wine
    _, unlabelled = disk_set(wine, tmp_path)
    before = {p: digest(p) for p in tmp_path.glob("*/SET.EXE")}
    out = z.fresh_folder(wine, "set_out")
    steps = [MAIN, "set 106 " + q(wine.win_path(out)), "press &Unzip", f"wait box text={q(prompt(2))}"]
    if give_up == "cancel":
        steps += ["press Cancel"]
        expected = [(prompt(2), ["OK", "Cancel"])]
    else:
        need = NEED_LABEL.format(disk=2)
        steps += [f"drive a: {q(str(unlabelled))} removable", "press OK",
                  f"wait box text={q(need)}", "press &Abort"]
        expected = [(prompt(2), ["OK", "Cancel"]), (need, ["&Abort", "&Retry", "&Ignore"])]
    result, texts = z.run_tracing_item_texts(wine, "A:\\SET.EXE", steps + ["exit code=0"])
    assert [(b.text, b.buttons) for b in result.boxes] == expected
    assert {b.caption for b in result.boxes} == {TITLE}
    ends_aborted(result, texts)
    found = z.tree(out)
    name, data = MEMBERS[0]
    assert set(found) <= {name}, "nothing behind the cut is made"
    assert data.startswith(found.get(name, b"")), "the part of the first member written stays"
    assert {p: digest(p) for p in before} == before


# With an end-record offset of 0 the start-up does not look for the end
# record, so a file cut two bytes into it opens its dialog; the walk then
# meets the cut as a record signature read short (code 9).
def test_end_record_offset_0_skips_the_check(wine, tmp_path):
    archive = bench.zip_python(tmp_path / "cut.zip", {"a.txt": "alpha\r\n", "b/c.txt": "gamma\r\n"})
    exe = z.sfx_in(wine, "cut", "cut.exe", str(archive), "--test-end-record", "0")
    content = exe.read_bytes()
    end_record = content.rfind(z.END_SIG)
    assert end_record > 0
    exe.write_bytes(content[:end_record + 2])
    out = z.fresh_folder(wine, "cut_out")
    text = READ_ERROR.format(exe=wine.win_path(exe), code=9)
    result, texts = z.run_tracing_item_texts(wine, exe, [
        MAIN, "set 106 " + q(wine.win_path(out)), "press &Unzip",
        f"answer OK text={q(text)}", "exit code=0"])
    assert [b.text for b in result.boxes] == [text]
    ends_aborted(result, texts)
    assert z.tree(out) == {"a.txt": b"alpha\r\n", "b/": None, "b/c.txt": b"gamma\r\n"}
