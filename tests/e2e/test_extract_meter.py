"""The progress display of a run: the delayed meter (shown after 500 ms when
less than a third is written, never for a quick run), the 512 KiB rule of the
end record, the abort question that a click on the dialog raises during a
run, a total size of 0, and screenshots of the dialog and of the meter."""

import os
import random
import threading
import time

import pytest

import bench
import extract_support as z

MAIN = "wait dialog has=106"
q = bench.script_text
ABORT = "Abort unzip operation?"
MIB = 1024 * 1024


def zeros_member(name, size):
    """A member of zeros, deflated about a thousand to one."""
    return z.Member(name, bytes(size), method=8)


def random_member(name, size, seed=5):
    return z.Member(name, random.Random(seed).randbytes(size))


def end_record_offset(exe):
    data = exe.read_bytes()
    return data.rindex(z.END_SIG)


@pytest.fixture(scope="module")
def work(tmp_path_factory):
    return tmp_path_factory.mktemp("meter")


def sfx(wine, work, name, members, *options):
    archive = z.write(str(work / f"{name}.zip"), z.archive(members))
    return z.sfx_in(wine, "meter", f"{name}.exe", archive, *options)


def fresh_out(wine, name):
    return z.fresh_folder(wine, "meter_out", name)


def sized_sfx(wine, work, name, offset):
    """A self-extractor whose end record stands exactly at offset: one small
    member and a stored pad whose size is corrected after a first build."""
    pad = offset - 4096
    exe = None
    for _ in range(2):
        exe = sfx(wine, work, name, [z.Member("small.txt", b"small\r\n"), random_member("pad.bin", pad)])
        pad += offset - end_record_offset(exe)
    assert end_record_offset(exe) == offset
    return exe


@pytest.mark.parametrize("offset,meter_shown", [(0x7FFFF, False), (0x80000, True)])
def test_end_record_offset_decides_whether_the_meter_waits(wine, work, offset, meter_shown):
    exe = sized_sfx(wine, work, f"offset{offset:x}", offset)
    out = fresh_out(wine, f"offset{offset:x}")
    # The status line is hidden only by the meter, and nothing shows it again;
    # a run this short ends before the timer's first tick.
    wine.run(exe, script=[
        MAIN, "set 106 " + q(wine.win_path(out)), "press 1",
        f"wait box text={q('2 file(s) unzipped successfully')}", "press OK",
        MAIN, f"expect visible.109={0 if meter_shown else 1} visible.201=0",
        "press 2", "exit code=0"])
    assert (out / "small.txt").read_bytes() == b"small\r\n"


def test_slow_run_shows_the_meter_and_asks_before_aborting(wine, work):
    total = 400 * MIB
    exe = sfx(wine, work, "slow", [zeros_member("zeros.bin", total), z.Member("after.txt", b"after")])
    assert end_record_offset(exe) < 0x80000
    out = fresh_out(wine, "slow")
    result = wine.run(exe, ["-auto", wine.win_path(out)], script=[
        MAIN,
        # A click on Close during the run asks; No goes on. Ticks that come
        # while the question is open do nothing.
        "click 2",
        f"wait box text={q(ABORT)}",
        "expect button=&Yes button=&No",
        "sleep 800",
        "press No",
        MAIN,
        # The next tick after the question shows the meter in place of the
        # status line; a loaded machine may take a while to deliver it.
        "expect visible.201=1 visible.109=0 timeout=10000",
        "click 2",
        f"wait box text={q(ABORT)}",
        "press Yes",
        "exit code=0"], timeout=120)
    assert [b.text for b in result.boxes] == [ABORT, ABORT], "Yes ends the run without a further box"
    written = os.path.getsize(out / "zeros.bin")
    assert 0 < written < total, "the aborted member stays as far as it was written"
    assert not (out / "after.txt").exists()


def test_quick_run_never_shows_the_meter(wine, work):
    exe = sfx(wine, work, "quick", [z.Member(f"f{i}.txt", b"quick\r\n" * 100) for i in range(5)])
    out = fresh_out(wine, "quick")
    done = q("5 file(s) unzipped successfully")
    wine.run(exe, script=[
        MAIN, "set 106 " + q(wine.win_path(out)), "press 1",
        f"wait box text={done}", "press OK",
        MAIN, f"expect visible.109=1 visible.201=0 item.109={done}",
        "press 2", "exit code=0"])


def test_total_size_zero_with_the_meter_shown(wine, work):
    # The meter is shown at once (end record above 512 KiB); with a total of
    # 0 its position stays 0, at the 64 KiB updates and before the question.
    members = [random_member("big.bin", 700 * 1024), z.Member("exists.txt", b"new")]
    exe = sfx(wine, work, "total0", members, "--test-total-size", "0")
    out = fresh_out(wine, "total0")
    out.mkdir(parents=True)
    (out / "exists.txt").write_bytes(b"old")
    wine.run(exe, script=[
        MAIN, "set 106 " + q(wine.win_path(out)), "press 1",
        "wait box text~\"exists.txt already exists\"", "press Yes",
        f"wait box text={q('2 file(s) unzipped successfully')}", "press OK",
        MAIN, "press 2", "exit code=0"])
    assert (out / "exists.txt").read_bytes() == b"new"


def next_transcript(prefix):
    """Where the driver writes the transcript of the prefix's next run."""
    return prefix.runs / f"run{prefix._run_count + 1:03d}" / "transcript.txt"


def shoot_when(prefix, transcript, line_start, count, path, shots):
    """Takes a screenshot a second after the transcript's count-th line that
    begins with line_start (the driver has found that window)."""
    deadline = time.time() + 120
    while time.time() < deadline:
        lines = transcript.read_text(errors="replace").splitlines() if transcript.exists() else []
        if sum(1 for line in lines if line.startswith(line_start)) >= count:
            time.sleep(1.0)
            shots.append(prefix.screenshot(path))
            return
        time.sleep(0.1)


def test_screenshots_of_the_dialog_and_the_meter(wine_x, work):
    folder = os.environ.get("TSFX_SHOTS") or str(work / "shots")
    os.makedirs(folder, exist_ok=True)
    half = 4 * MIB
    # The meter is shown at once (end record above 512 KiB); the overwrite
    # question of the member in the middle brings it up to date first: 50 %.
    tail = 700 * 1024
    members = [zeros_member("first-half.bin", half), z.Member("middle.txt", b"middle"),
               zeros_member("second-half.bin", half - tail - 6), random_member("tail.bin", tail)]
    out = fresh_out(wine_x, "shots")
    out.mkdir(parents=True)
    (out / "middle.txt").write_bytes(b"old")
    exe = sfx(wine_x, work, "shots", members, "--folder", wine_x.win_path(out))
    shots = []
    transcript = next_transcript(wine_x)
    shooter = threading.Thread(target=lambda: (
        shoot_when(wine_x, transcript, "found", 1, os.path.join(folder, "dialog.png"), shots),
        shoot_when(wine_x, transcript, "found", 2, os.path.join(folder, "meter-half.png"), shots)))
    shooter.start()
    try:
        wine_x.run(exe, script=[
            MAIN, "sleep 3000", "press 1",
            "wait box text~\"middle.txt already exists\" timeout=60000", "sleep 3000",
            "press Yes",
            "wait box text~\"4 file(s) unzipped successfully\" timeout=60000", "press OK",
            MAIN, "press 2", "exit code=0"], timeout=180)
    finally:
        shooter.join()
    assert len(shots) == 2 and all(os.path.getsize(p) > 0 for p in shots)
