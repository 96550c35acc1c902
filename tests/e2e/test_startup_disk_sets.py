"""The first disk of a disk set at start-up: the self-extractor runs from
drive A: and asks for disk 1 by its volume label ("PKBACK# 001") before it
reads its configuration. Each prompt is checked for its exact text, caption
and buttons; giving up ends the program with exit code 0 before its dialog.
A disk is swapped during a run through the driver's "drive" step."""

from pathlib import Path

import pytest

import bench
from bench import script_text as q

TITLE = "Tolvane Self-Extractor"
NEED_LABEL = ("The disk in the drive appears to be\nmissing or has an incorrect label.\n"
              "Insert disk number 1.")
WRONG_DISK = "Please insert disk 1 in drive A:."
LABEL_BUTTONS = ["&Abort", "&Retry", "&Ignore"]
DISK_BUTTONS = ["OK", "Cancel"]
EXE = "A:\\SET.EXE"
CLOSE_DIALOG = ["wait dialog has=106", "read 106", "press 2"]


def make_disk(folder: Path, label) -> Path:
    """A disk whose segment is the self-extractor itself; label None is a
    disk without a label."""
    folder.mkdir(parents=True, exist_ok=True)
    archive = bench.zip_python(folder.parent / f"{folder.name}.zip", {"one.txt": "first disk\r\n"})
    bench.make_sfx(archive, folder / "SET.EXE", "--disk-set", "--exe-segments", "--folder", "C:\\set out")
    bench.set_label(folder, label)
    return folder


def drive_a(folder: Path):
    label_file = folder / ".windows-label"
    label = label_file.read_bytes().decode("cp1252").rstrip("\n") if label_file.exists() else None
    return {"a": {"folder": folder, "label": label, "kind": "floppy"}}


def boxes(result):
    return [(b.text, b.caption, b.buttons) for b in result.boxes]


@pytest.mark.parametrize("label", [None, "DATA", "PKBACK#001", "pkback# 001"])
def test_unnumbered_disk_asks_for_a_label_and_abort_ends(fresh_wine, tmp_path, label):
    disk = make_disk(tmp_path / "disk", label)
    result = fresh_wine.run(EXE, "", [f"wait box text={q(NEED_LABEL)}", "press &Abort"],
                            drives=drive_a(disk))
    assert boxes(result) == [(NEED_LABEL, TITLE, LABEL_BUTTONS)]
    assert result.dialogs == []
    assert result.exit_code == 0


# The engine's start-up brings disk 1 in twice, before the message table's
# users and again before the configuration strings are read, so an
# unlabelled disk is asked for by each.
def test_retry_reads_the_label_again_and_ignore_takes_the_disk(fresh_wine, tmp_path):
    disk = make_disk(tmp_path / "disk", None)
    result = fresh_wine.run(EXE, "", [
        f"wait box text={q(NEED_LABEL)}", "press &Retry",
        f"wait box text={q(NEED_LABEL)}", "press &Ignore",
        f"wait box text={q(NEED_LABEL)}", "press &Ignore"] + CLOSE_DIALOG, drives=drive_a(disk))
    assert boxes(result) == [(NEED_LABEL, TITLE, LABEL_BUTTONS)] * 3
    assert result.read(106) == "C:\\set out", "the configuration read from the disk taken"
    assert result.exit_code == 0


def test_retry_after_the_right_disk_went_in(fresh_wine, tmp_path):
    empty = make_disk(tmp_path / "empty", None)
    first = make_disk(tmp_path / "first", "PKBACK# 001")
    result = fresh_wine.run(EXE, "", [
        f"wait box text={q(NEED_LABEL)}", f"drive a: {q(str(first))} removable", "press &Retry"]
        + CLOSE_DIALOG, drives=drive_a(empty))
    assert boxes(result) == [(NEED_LABEL, TITLE, LABEL_BUTTONS)]
    assert len(result.dialogs) == 1
    assert result.exit_code == 0


@pytest.mark.parametrize("label", ["PKBACK# 002", "PKBACK#.3", "PKBACK# 0"])
def test_wrong_disk_and_cancel_ends(fresh_wine, tmp_path, label):
    disk = make_disk(tmp_path / "disk", label)
    result = fresh_wine.run(EXE, "", [f"wait box text={q(WRONG_DISK)}", "press Cancel"],
                            drives=drive_a(disk))
    assert boxes(result) == [(WRONG_DISK, TITLE, DISK_BUTTONS)]
    assert result.dialogs == []
    assert result.exit_code == 0


def test_wrong_disk_then_ok_with_disk_1(fresh_wine, tmp_path):
    second = make_disk(tmp_path / "second", "PKBACK# 002")
    first = make_disk(tmp_path / "first", "PKBACK# 001")
    result = fresh_wine.run(EXE, "", [
        f"wait box text={q(WRONG_DISK)}", "press OK",
        f"wait box text={q(WRONG_DISK)}", f"drive a: {q(str(first))} removable", "press OK"]
        + CLOSE_DIALOG, drives=drive_a(second))
    assert boxes(result) == [(WRONG_DISK, TITLE, DISK_BUTTONS)] * 2
    assert result.read(106) == "C:\\set out"
    assert result.exit_code == 0


def test_disk_1_in_the_drive_asks_nothing(fresh_wine, tmp_path):
    disk = make_disk(tmp_path / "disk", "PKBACK# 001")
    result = fresh_wine.run(EXE, "", CLOSE_DIALOG, drives=drive_a(disk))
    assert result.boxes == []
    assert result.read(106) == "C:\\set out"
    assert result.exit_code == 0
