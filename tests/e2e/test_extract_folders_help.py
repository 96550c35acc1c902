"""The default temporary folder, the unsupported-characters refusal, Help and
the hand-off to the archiver, driven through the real dialog.

The proposed folder comes from TMP, else TEMP, else the Windows folder's
TEMP subfolder (made when missing); a configured or command-line folder is
never replaced. In code page 932 a folder holding U+30BD (bytes 0x83 0x5C,
the second a backslash) is refused when typed and passed over in TMP; in
code page 1252 the same bytes are an ordinary name. Run Tolvane starts the
program that HKCR\\tolvane\\shell\\open\\command names (a recorder that
writes down its command line) on the quoted own path and ends the
self-extractor; Shift held, no registration or an unclosed quote show the
archiver text instead, and a program that cannot start shows nothing."""

import shutil
import time

import pytest

import bench
import extract_support as z

q = bench.script_text
MAIN = "wait dialog has=106"
TITLE = "Tolvane Self-Extractor"
UNSUPPORTED = ("The selected folder contains unsupported\n"
               "characters, please choose a different folder.")
NO_ARCHIVER = ("Tolvane not found on your system.\n\nTolvane is an award-winning Windows archive "
               "utility that brings the convenience of Windows to the use of Zip files.  Tolvane "
               "features built-in ZIP and UNZIP and an easy to use drag-and-drop interface.  Fully "
               "functional evaluation versions of Tolvane are available from the Tolvane web site: "
               "https://www.tolvane.example/")
ARCHIVER_KEY = r"HKCR\tolvane\shell\open\command"
RECORDER = bench.DRIVER.parent / "cmdrecord.exe"
EXTRACTED = {"a.txt": b"alpha\r\n", "sub/": None, "sub/b.txt": b"beta\r\n"}
SOTO = "\u30bd"          # cp932 83 5C
SOTO_1252 = "\u0192\\"   # the same two bytes in cp1252


def ansi_text(text, encoding):
    """A text quoted for a driver step byte by byte: the script reader takes
    a trail byte 0x5C for the start of an escape."""
    out = '"'
    for b in text.encode(encoding):
        out += f"\\x{b:02X}" if b >= 0x80 or b in (0x22, 0x5C) else chr(b)
    return out + '"'


def help_text(name):
    return (f'To unzip all files in {name} press the "Unzip" button. Files will be unzipped to the '
            'folder specified in the "Unzip To Folder" field. This folder will be created if it '
            "does not exist.\n\nYou can also unzip this file with a standard zip utility like "
            "Tolvane or PKUNZIP.")


@pytest.fixture(scope="module")
def archive(tmp_path_factory):
    members = [z.Member(name, data) for name, data in EXTRACTED.items() if data is not None]
    return z.write(str(tmp_path_factory.mktemp("periph") / "two.zip"), z.archive(members))


def sfx(wine, archive, name, *options, folder="periph"):
    return z.sfx_in(wine, folder, name, archive, *options)


def proposed(wine, exe, **run):
    """The folder field's text as the dialog opens."""
    result = wine.run(exe, script=[MAIN, "read 106", "press 2", "exit code=0"], **run)
    assert result.boxes == []
    return result.read(106)


# ---------------------------------------------------------------- the folder

LONG = "C:\\" + "t" * 257  # 260 characters


@pytest.mark.parametrize("tmp, temp, folder", [
    pytest.param("C:\\TMP\\", "C:\\other", "C:\\TMP", id="tmp-trailing-separator-trimmed"),
    pytest.param(None, "D:\\", "D:\\", id="temp-drive-root-kept"),
    pytest.param(None, "C:\\from temp\\", "C:\\from temp", id="temp-trailing-separator-trimmed"),
    pytest.param("", "C:\\from temp", "C:\\from temp", id="tmp-empty"),
    pytest.param(LONG, "C:\\from temp", LONG, id="tmp-260-characters"),
    pytest.param(LONG + "x", "C:\\from temp", "C:\\from temp", id="tmp-261-characters"),
    pytest.param("C:\\a\\\\", None, "C:\\a\\\\", id="doubled-separator-kept"),
])
def test_folder_from_the_environment(wine, archive, tmp, temp, folder):
    exe = sfx(wine, archive, "envfolder.exe")
    assert proposed(wine, exe, env={"TMP": tmp, "TEMP": temp}) == folder


def test_folder_from_tmp_that_does_not_exist_is_made_only_by_unzip(wine, archive):
    exe = sfx(wine, archive, "later.exe")
    missing = wine.drive_c / "no_such" / "tmp"
    shutil.rmtree(wine.drive_c / "no_such", ignore_errors=True)
    env = {"TMP": "C:\\no_such\\tmp", "TEMP": None}
    assert proposed(wine, exe, env=env) == "C:\\no_such\\tmp"
    assert not (wine.drive_c / "no_such").exists(), "the dialog alone makes no folder"
    wine.run(exe, script=[MAIN, "expect item.106=" + q("C:\\no_such\\tmp"), "press 1",
                          f"wait box text={q('2 file(s) unzipped successfully')}", "press OK",
                          MAIN, "press 2", "exit code=0"], env=env)
    assert z.tree(missing) == EXTRACTED


# Neither variable set: the Windows folder's TEMP subfolder, found, made, or
# (a file of that name) none at all, and Unzip then has no folder.
@pytest.mark.parametrize("windows_temp, folder", [
    ("folder", "C:\\windows\\TEMP"),
    ("missing", "C:\\windows\\TEMP"),
    ("file", ""),
])
def test_folder_from_the_windows_folder(fresh_wine, archive, windows_temp, folder):
    wine = fresh_wine
    exe = sfx(wine, archive, "wintemp.exe")
    windows = wine.drive_c / "windows"
    temp = windows / "temp"
    shutil.rmtree(temp, ignore_errors=True)
    if windows_temp == "folder":
        temp.mkdir()
        (temp / "keep.txt").write_bytes(b"kept")
    elif windows_temp == "file":
        temp.write_bytes(b"a file, not a folder")
    env = {"TMP": None, "TEMP": None}
    if folder:
        assert proposed(wine, exe, env=env) == folder
        made = [p for p in windows.iterdir() if p.name.lower() == "temp"]
        assert len(made) == 1 and made[0].is_dir()
        assert (windows_temp == "folder") == (made[0] / "keep.txt").exists()
    else:
        result = wine.run(exe, script=[MAIN, 'expect item.106=""', "press 1",
                                       'answer OK text="No folder specified."',
                                       MAIN, "press 2", "exit code=0"], env=env)
        assert [(b.text, b.caption) for b in result.boxes] == [("No folder specified.", TITLE)]
        assert temp.read_bytes() == b"a file, not a folder"


@pytest.mark.parametrize("options, args, folder", [
    pytest.param(["--folder", "C:\\configured"], "", "C:\\configured", id="configured"),
    pytest.param(["--folder", "."], "", "C:\\periph", id="configured-dot"),
    pytest.param([], "-auto C:\\given out", "C:\\given out", id="command-line"),
])
def test_given_folder_is_never_replaced(wine, archive, options, args, folder):
    exe = sfx(wine, archive, "given.exe", *options)
    env = {"TMP": "C:\\from tmp", "TEMP": "C:\\from temp"}
    if args:
        shutil.rmtree(wine.unix_path(folder), ignore_errors=True)
        result = wine.run(exe, args, env=env)
        assert result.boxes == [] and result.exit_code == 0
        assert z.tree(wine.unix_path(folder)) == EXTRACTED
    else:
        assert proposed(wine, exe, env=env) == folder
    assert not (wine.drive_c / "from tmp").exists()


# ------------------------------------------------- unsupported characters

def test_typed_folder_with_a_backslash_trail_byte_is_refused_in_code_page_932(wine, archive):
    exe = sfx(wine, archive, "dbcs.exe")
    result = wine.run(exe, script=[
        MAIN, "set 106 " + ansi_text(f"C:\\{SOTO}out", "cp932"), "press 1",
        f"answer OK text={q(UNSUPPORTED)}",
        # The dialog waits for another folder, Unzip enabled again.
        MAIN, "expect enabled.1=1", "set 106 " + q("C:\\dbcs_out"), "press 1",
        f"answer OK text={q('2 file(s) unzipped successfully')}",
        MAIN, "press 2", "exit code=0"], locale="ja_JP", env={"TMP": "C:\\t", "TEMP": None})
    first = result.boxes[0]
    assert (first.text, first.caption, first.buttons) == (UNSUPPORTED, TITLE, ["OK"])
    assert (wine.drive_c / "dbcs_out" / "a.txt").read_bytes() == b"alpha\r\n"


# U+30BD is 83 5C and U+8868 is 95 5C in code page 932: trail bytes that are
# backslashes; U+30A2 (83 41) holds no separator byte. Wine's
# GetEnvironmentVariableA drops one byte at the end of the value for each
# double-byte character, so every value ends in a separator that the
# proposal drops anyway.
@pytest.mark.parametrize("tmp, folder", [
    pytest.param(f"C:\\{SOTO}\\", "C:\\from temp", id="trail-backslash-U+30BD"),
    pytest.param("C:\\\u8868\\", "C:\\from temp", id="trail-backslash-U+8868"),
    pytest.param("C:\\\u30a2\\", "C:\\\u30a2", id="no-separator-byte"),
])
def test_tmp_in_code_page_932(wine, archive, tmp, folder):
    exe = sfx(wine, archive, "dbcstmp.exe")
    assert proposed(wine, exe, env={"TMP": tmp, "TEMP": "C:\\from temp"}, locale="ja_JP") == folder


def test_same_bytes_are_an_ordinary_name_in_code_page_1252(wine, archive):
    exe = sfx(wine, archive, "sbcs.exe")
    typed = f"C:\\sbcs_{SOTO_1252}"
    assert typed.encode("cp1252") == f"C:\\sbcs_{SOTO}".encode("cp932")
    out = wine.drive_c / f"sbcs_{SOTO_1252[0]}"
    shutil.rmtree(out, ignore_errors=True)
    env = {"TMP": typed, "TEMP": None}
    assert proposed(wine, exe, env=env) == typed[:-1]
    wine.run(exe, script=[MAIN, "set 106 " + q(typed), "press 1",
                          f"answer OK text={q('2 file(s) unzipped successfully')}",
                          MAIN, "press 2", "exit code=0"], env=env)
    assert (out / "a.txt").read_bytes() == b"alpha\r\n"


# ---------------------------------------------------------------- Help

@pytest.mark.parametrize("name", ["help.exe", "h" * 200 + ".exe"])
def test_help_names_the_file_without_its_folder(wine, archive, name):
    exe = sfx(wine, archive, name, "--folder", "C:\\x")
    result = wine.run(exe, script=[MAIN, "press 104", f"answer OK text={q(help_text(name))}",
                                   MAIN, "expect item.106=" + q("C:\\x"), "press 2",
                                   "exit code=0"])
    box = result.boxes[0]
    assert (box.caption, box.buttons) == (TITLE, ["OK"])


# The file name fills the path to the 259 characters a program can be
# started from: the text is cut to its 500-byte buffer.
def test_help_text_of_a_long_name_is_cut_to_its_buffer(wine, archive):
    folder = wine.drive_c / "h"
    folder.mkdir(exist_ok=True)
    name = "n" * (259 - len("C:\\h\\") - 4) + ".exe"
    exe = folder / name
    bench.make_sfx(archive, exe, "--folder", "C:\\x")
    whole = help_text(name)
    assert len(whole) > 499
    result = wine.run(exe, script=[MAIN, "press 104", "wait box", "press OK",
                                   MAIN, "press 2", "exit code=0"])
    assert result.boxes[0].text == whole[:499]


# ---------------------------------------------------------------- Run Tolvane

@pytest.fixture
def archiver(wine):
    """Registers a command in the session prefix and takes it out again."""
    def register(command):
        wine.reg_add(ARCHIVER_KEY, None, command)
    yield register
    wine.reg_delete(r"HKCR\tolvane")


def place_recorder(wine, win_path):
    """The recorder copied to a Windows path; returns its record file."""
    path = wine.unix_path(win_path)
    path.parent.mkdir(parents=True, exist_ok=True)
    shutil.copy(RECORDER, path)
    record = path.with_name(path.name + ".cmdline")
    if record.exists():
        record.unlink()
    return record


def recorded(record, timeout=20):
    """The recorder's command line, once it has written it."""
    deadline = time.monotonic() + timeout
    while not record.exists():
        assert time.monotonic() < deadline, f"{record.name}: the archiver was not started"
        time.sleep(0.05)
    return record.read_bytes().decode("cp1252")


@pytest.mark.parametrize("program, command, started", [
    pytest.param("C:\\arch\\rec.exe", 'C:\\arch\\rec.exe "%1"', "C:\\arch\\rec.exe", id="path-blank-placeholder"),
    pytest.param("C:\\arch\\rec.exe", "C:\\arch\\rec.exe", "C:\\arch\\rec.exe", id="no-blank"),
    pytest.param("C:\\arch\\rec.exe", "C:\\arch\\rec.exe " + "x" * 244, "C:\\arch\\rec.exe",
                 id="registered-260-characters"),
    pytest.param("C:\\Program Files\\Tolvane\\rec.exe", '"C:\\Program Files\\Tolvane\\rec.exe" "%1" /x',
                 '"C:\\Program Files\\Tolvane\\rec.exe"', id="quoted-path-with-blanks"),
    # An unquoted path with a blank is cut there: C:\Program.exe starts.
    pytest.param("C:\\Program.exe", 'C:\\Program Files\\Tolvane\\rec.exe "%1"', "C:\\Program",
                 id="unquoted-path-cut-at-its-blank"),
])
def test_run_tolvane_hands_over_the_quoted_own_path_and_ends(wine, archive, archiver, program,
                                                             command, started):
    exe = sfx(wine, archive, "handoff.exe", "--folder", "C:\\x")
    record = place_recorder(wine, program)
    archiver(command)
    result = wine.run(exe, script=[MAIN, "press 113", "exit code=0"])
    assert result.boxes == []
    assert recorded(record) == f'{started} "C:\\periph\\handoff.exe"'


@pytest.mark.parametrize("segments, handed", [("ZIP", "A:\\SET.zip"), ("EXE", "A:\\SET.EXE")])
def test_run_tolvane_from_a_disk_set(fresh_wine, tmp_path, segments, handed):
    wine = fresh_wine
    disk = tmp_path / "disk"
    disk.mkdir()
    one = bench.zip_python(tmp_path / "one.zip", {"one.txt": "first disk\r\n"})
    options = ["--disk-set", "--folder", "C:\\set out"] + (["--exe-segments"] if segments == "EXE" else [])
    bench.make_sfx(one, disk / "SET.EXE", *options)
    record = place_recorder(wine, "C:\\arch\\rec.exe")
    wine.reg_add(ARCHIVER_KEY, None, 'C:\\arch\\rec.exe "%1"')
    result = wine.run("A:\\SET.EXE", script=[MAIN, "press 113", "exit code=0"],
                      drives={"a": {"folder": disk, "label": "PKBACK# 001", "kind": "floppy"}})
    assert result.boxes == []
    assert recorded(record) == f'C:\\arch\\rec.exe "{handed}"'


@pytest.mark.parametrize("command, shift", [
    pytest.param('C:\\arch\\rec.exe "%1"', True, id="shift-held"),
    pytest.param(None, False, id="no-registration"),
    pytest.param('"C:\\Program Files\\rec.exe %1', False, id="unclosed-quote"),
    pytest.param("C:\\arch\\rec.exe " + "x" * 250, False, id="command-over-260-characters"),
])
def test_run_tolvane_shows_the_archiver_text_and_the_dialog_stays(wine, archive, archiver,
                                                                   command, shift):
    exe = sfx(wine, archive, "noarch.exe", "--folder", "C:\\x")
    record = place_recorder(wine, "C:\\arch\\rec.exe")
    if command is not None:
        archiver(command)
    steps = [MAIN] + (["hold shift"] if shift else []) + ["press 113", "wait box"] + \
        (["release shift"] if shift else []) + ["press OK", MAIN, "expect item.106=" + q("C:\\x"),
                                                "press 2", "exit code=0"]
    result = wine.run(exe, script=steps)
    box = result.boxes[0]
    assert (box.text, box.caption, box.buttons) == (NO_ARCHIVER, TITLE, ["OK"])
    assert len(result.boxes) == 1
    assert not record.exists()


def test_run_tolvane_with_a_missing_program_shows_nothing(wine, archive, archiver):
    exe = sfx(wine, archive, "missing.exe", "--folder", "C:\\x")
    archiver('C:\\no\\such\\archiver.exe "%1"')
    result = wine.run(exe, script=[MAIN, "press 113", MAIN + " same", "expect enabled.113=1",
                                   "press 104", f"answer OK text={q(help_text('missing.exe'))}",
                                   MAIN, "press 2", "exit code=0"])
    assert [b.text for b in result.boxes] == [help_text("missing.exe")], "nothing but Help's box"
