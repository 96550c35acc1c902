"""Proves the test bench on testprog.exe (tests/driver/testprog.cpp): the
driver reads and answers boxes, reads and sets dialog items, presses
buttons, reports failed steps, passes the exit code through and sees a
crash; the run settings (version, locale, environment, folder, drives)
reach the program. Then runs the stub itself once under Wine."""

import shutil
import struct
import subprocess
import zipfile

import pytest

import bench
from bench import TESTPROG, BenchError, script_text

QUESTION = "Hello from the bench.\nOpen the dialog?"


# script, command-line words, exit code, box texts in order
FLOWS = [
    pytest.param(
        ["answer &No"], "", 20, [QUESTION], id="no-at-the-question"),
    pytest.param(
        ["answer &Yes", "wait dialog", "press &Cancel"], "", 30, [QUESTION], id="cancel-dialog"),
    pytest.param(
        ["answer &Yes", "wait dialog caption=\"Testprog dialog\"",
         "expect item.101=\"initial text\" checked.102=0",
         "set 101 \"typed by the driver\"", "check 102 1", "read 101",
         "press &Accept", "wait box text~typed", "press OK"],
        "", 11, [QUESTION, "You typed: typed by the driver\nRemember: 1"], id="accept-with-check"),
    pytest.param(
        ["answer &Yes", "wait dialog", "press 102", "press 1",
         "answer OK text~\"Remember: 1\""],
        "", 11, [QUESTION, "You typed: initial text\nRemember: 1"], id="press-by-id"),
    # A code beyond one byte: the driver reports the full 32-bit value.
    pytest.param(
        ["answer &No", "exit code=300"], "exit=300", 300, [QUESTION], id="wide-exit-code"),
]


@pytest.mark.parametrize("script, args, code, texts", FLOWS)
def test_flows_through_testprog(wine, script, args, code, texts):
    result = wine.run(TESTPROG, args, script)
    assert result.exit_code == code
    assert result.box_texts == texts
    assert result.driver_code == 0


def test_transcript_shows_items_buttons_and_states(wine):
    result = wine.run(TESTPROG, "", ["answer &Yes", "wait dialog", "set 101 \"a \\\"quoted\\\" é\"",
                                     "read 101", "dump", "press &Cancel"])
    question = result.boxes[0]
    assert question.caption == "Testprog"
    assert question.buttons == ["&Yes", "&No"]
    assert question.item(0xFFFF).text == QUESTION

    dialog = result.dialogs[0]
    assert dialog.caption == "Testprog dialog"
    assert dialog.buttons == ["&Accept", "&Cancel"]  # &Hidden is not visible
    hidden = dialog.item(103)
    assert (hidden.kind, hidden.visible) == ("push", False)
    assert (dialog.item(101).kind, dialog.item(101).text) == ("edit", "initial text")
    assert (dialog.item(102).kind, dialog.item(102).checked) == ("check", 0)
    assert dialog.item(100).text == "&Name:"
    # Quotes and a byte above 127 survive the script and the transcript.
    assert result.read(101) == 'a "quoted" é'
    assert result.dumps[0].item(101).raw == 'a "quoted" é'.encode("cp1252")


def test_posted_click_and_key_reach_the_dialog(wine):
    result = wine.run(TESTPROG, "", ["answer &Yes", "wait dialog",
                                     "click", "expect item.104=\"click 4,4\" timeout=3000",
                                     "key Z", "expect item.104=\"key 90\" timeout=3000",
                                     "click 101", "key escape 101", "exit code=30"])
    # The last click went to the edit field, not the dialog; Escape closed it.
    assert result.exit_code == 30


def test_expect_with_timeout_gives_up(wine):
    result = wine.run(TESTPROG, "", ["answer &Yes", "wait dialog",
                                     "expect item.104=never timeout=300"], allow_fail=True)
    assert result.reason == 'expected item.104="never", found ""'


# script, words of the reason, step number
FAILURES = [
    pytest.param(["wait caption=Nothing timeout=300"], "no matching window", 1, id="wait-times-out"),
    pytest.param(["wait box", "expect text~Goodbye"], "expected text~", 2, id="unexpected-text"),
    pytest.param(["wait box", "press &Maybe"], "no button", 2, id="missing-button"),
    pytest.param(["answer &No", "wait box timeout=2000"], "ended while waiting", 2, id="program-ended"),
    pytest.param(["answer &Yes", "wait dialog", "expect nobutton=&Accept"], "expected nobutton", 3,
                 id="button-present"),
]


@pytest.mark.parametrize("script, reason, step", FAILURES)
def test_failed_steps_are_reported_and_end_the_run(wine, script, reason, step):
    result = wine.run(TESTPROG, "", script, allow_fail=True, timeout=30)
    assert result.driver_code == 1
    assert result.failure is not None and reason in result.failure
    assert f"step={step} " in result.failure
    # Whatever the program was doing, it does not outlive the run.
    assert result.exit_code is not None


def test_failed_step_fails_the_calling_test(wine):
    with pytest.raises(BenchError, match="no button"):
        wine.run(TESTPROG, "", ["wait box", "press &Maybe"], timeout=30)


def test_program_that_does_not_end_fails_the_run(wine):
    result = wine.run(TESTPROG, "", ["answer &Yes", "wait dialog", "exit timeout=500"],
                      allow_fail=True)
    assert "did not end" in result.failure
    assert "killed" in result.transcript


def test_unscripted_run_answers_every_box(wine):
    no = wine.run(TESTPROG, "", answer="&No")
    assert no.exit_code == 20
    cancel = wine.run(TESTPROG, "", answer=["&Maybe", "&Yes"], dialog_answer="&Cancel")
    assert cancel.exit_code == 30
    assert [w.kind for w in cancel.windows] == ["box", "dialog"]


def test_crash_is_seen_as_exit_code_5(wine):
    result = wine.run(TESTPROG, "crash", allow_crash=True, timeout=60)
    assert result.crashed
    with pytest.raises(BenchError, match="crashed"):
        wine.run(TESTPROG, "crash", timeout=60)


def report(result):
    lines = result.boxes[0].text.split("\n")
    return dict(line.split("=", 1) for line in lines)


def test_run_settings_reach_the_program(wine, tmp_path):
    folder = tmp_path / "work dir"
    folder.mkdir()
    plain = report(wine.run(TESTPROG, "report"))
    assert plain["version"] == "1DB10106"  # a new prefix is Windows 7
    assert plain["acp"] == "1252"

    changed = report(wine.run(TESTPROG, "report", version="win95", env={"TMP": r"C:\bench tmp"},
                              cwd=folder))
    assert changed["version"] == "C0000004"
    assert changed["TMP"] == r"C:\bench tmp"
    assert changed["cwd"].lower() == wine.win_path(folder).lower()

    unset = report(wine.run(TESTPROG, "report", env={"TMP": None}))
    assert unset["TMP"] == "(unset)"
    # The version setting was for that one run only.
    assert report(wine.run(TESTPROG, "report"))["version"] == "1DB10106"

    japanese = report(wine.run(TESTPROG, "report", locale="ja_JP"))
    assert japanese["acp"] == "932"


# how the test gives the command line, what the program must see behind its quoted name
COMMAND_LINES = [
    pytest.param({"args": 'report  -AUTO  "C:\\a b"  '}, 'report  -AUTO  "C:\\a b"  ', id="text-as-it-stands"),
    pytest.param({"args": ["report", "a b", 'c"d', ""]}, 'report "a b" c\\"d ""', id="quoted-list"),
]


@pytest.mark.parametrize("how, tail", COMMAND_LINES)
def test_command_line_reaches_the_program_exactly(wine, how, tail):
    line = report(wine.run(TESTPROG, **how))["line"]
    assert line == f'"{wine.win_path(TESTPROG)}" {tail}'


def test_whole_command_line_with_ansi_bytes(wine):
    # The program name unquoted, and a byte above 127 in code page 1252.
    line = b"%s report \xe9t\xe9" % wine.win_path(TESTPROG).encode()
    result = wine.run(TESTPROG, cmdline=line)
    assert report(result)["line"] == line.decode("cp1252")


def test_drive_letters_get_their_kinds(fresh_wine, tmp_path):
    def types(result):
        return dict(zip("abcdefghijklmnopqrstuvwxyz", report(result)["drives"]))

    before = types(fresh_wine.run(TESTPROG, "report"))
    assert (before["a"], before["c"], before["z"]) == ("1", "3", "3")  # unmapped, fixed, fixed
    after = types(fresh_wine.run(TESTPROG, "report", drives={
        "a": tmp_path / "floppy",
        "d": {"folder": tmp_path / "cd", "label": "DISC", "kind": "cdrom"},
        "e": (tmp_path / "hd", "PKBACK# 001"),
    }))
    assert (after["a"], after["d"], after["e"]) == ("2", "5", "3")
    assert (tmp_path / "hd" / ".windows-label").read_bytes() == b"PKBACK# 001\n"
    fresh_wine.remove_drive("d")
    assert types(fresh_wine.run(TESTPROG, "report"))["d"] == "1"


FIXTURE_FILES = {"docs/": None, "docs/a.txt": b"a" * 5000, "b.bin": bytes(range(256)) * 8}

# maker, method of the file members, encrypted, members in the given order
MAKERS = [
    pytest.param(lambda p: bench.zip_python(p, FIXTURE_FILES), 8, False, True, id="python"),
    pytest.param(lambda p: bench.zip_python(p, FIXTURE_FILES, compression=zipfile.ZIP_STORED),
                 0, False, True, id="python-stored"),
    pytest.param(lambda p: bench.zip_debian(p, FIXTURE_FILES, "-9"), 8, False, True, id="info-zip"),
    pytest.param(lambda p: bench.zip_debian(p, FIXTURE_FILES, "-0", "-P", "pw"), 0, True, True,
                 id="info-zip-stored-encrypted"),
    pytest.param(lambda p: bench.zip_7z(p, FIXTURE_FILES, "-mm=Copy"), 0, False, False, id="7z-copy"),
    pytest.param(lambda p: bench.zip_7z(p, FIXTURE_FILES, "-mx=9", "-ppw"), 8, True, False,
                 id="7z-encrypted"),
]


@pytest.mark.parametrize("make, method, encrypted, ordered", MAKERS)
def test_fixture_makers_write_what_they_are_asked(tmp_path, make, method, encrypted, ordered):
    archive = make(tmp_path / "a.zip")
    with zipfile.ZipFile(archive) as z:
        infos = z.infolist()
        names = [i.filename for i in infos]
        if ordered:
            assert names == list(FIXTURE_FILES)
        assert sorted(names) == sorted(FIXTURE_FILES)
        for info in infos:
            if info.is_dir():
                continue
            assert info.compress_type == method
            assert bool(info.flag_bits & 1) == encrypted
            z.setpassword(b"pw")
            assert z.read(info) == FIXTURE_FILES[info.filename]


def test_paths_convert_both_ways(wine, tmp_path):
    inside = wine.drive_c / "x" / "y.txt"
    assert wine.win_path(inside) == r"C:\x\y.txt"
    assert wine.unix_path(r"C:\x\y.txt") == inside.resolve()
    assert wine.win_path(tmp_path / "a") == "Z:" + str(tmp_path / "a").replace("/", "\\")
    assert wine.unix_path(wine.win_path(tmp_path / "a")) == (tmp_path / "a").resolve()


def test_stub_runs_under_wine_and_ends_with_0(wine, tmp_path):
    # Whatever boxes the plain stub shows are answered by OK.
    if not bench.STUB.exists():
        pytest.fail(f"{bench.STUB} is missing: the stub did not build")
    stub = shutil.copy(bench.STUB, tmp_path / "plain.exe")
    result = wine.run(stub, "", answer="OK", timeout=60)
    assert result.exit_code == 0


@pytest.mark.parametrize("swap, labels", [
    (False, ["PKBACK# 001", "PKBACK# 001"]),  # the label stays cached without a swap
    (True, ["PKBACK# 001", "PKBACK# 002"]),
], ids=["no-swap", "swap"])
def test_drive_swap_between_two_boxes(fresh_wine, tmp_path, swap, labels):
    first, second = tmp_path / "disk1", tmp_path / "disk2"
    second.mkdir()
    bench.set_label(second, "PKBACK# 002")
    fresh_wine.set_drive("a", first, "PKBACK# 001")
    bench.set_label(first, "PKBACK# 003")  # a label changed on disk is not seen
    # The second disk goes in while the first box is still up, as at a prompt.
    swap_step = [f"drive a: {script_text(str(second))}"] if swap else []
    result = fresh_wine.run(TESTPROG, r"volume=A:\ ", ["wait box"] + swap_step + ["press OK", "answer OK"])
    assert result.box_texts == [f"Label {n}: {label}" for n, label in enumerate(labels, 1)]


def test_screenshot_of_a_box_on_xvfb(wine_x):
    result = wine_x.run(TESTPROG, "", ["wait box", "sleep 300", "shot question", "press &No"],
                        timeout=120)
    assert result.exit_code == 20
    assert result.boxes[0].caption == "Testprog"
    shot = result.shots["question"]
    # A 1024x768 PNG that is not one flat colour: the box was drawn.
    width, height = struct.unpack(">II", shot.read_bytes()[16:24])
    assert (width, height) == (1024, 768)
    colours = subprocess.run(["identify", "-format", "%k", str(shot)], capture_output=True,
                             check=True).stdout
    assert int(colours) > 2
