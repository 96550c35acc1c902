"""The archive walk on small hand-made archives: every failure with its
exact text (read errors with the code of the read that came up short), the
records that are passed over (a skip of nearly 4 GiB included), folder
entries, names at the length limit, members without data, names that are
refused as soon as they are read (empty names, names that would lead
outside the target folder, device names) and names with wildcards, which
match nothing that exists.
Each self-extractor carries the bytes as they stand (--test-raw-archive) and
runs unattended into its own folder."""

import os
import shutil
import subprocess

import pytest

import bench
import extract_support as z

READ_ERROR = "Error reading {exe}.  Possible cause: bad disk or file transfer error. <{code}>"
INVALID_HEADER = "Invalid ZIP header.  Possible cause: file transfer error."
NAME_TOO_LONG = ("Zip contains filenames longer than are allowed by\nWindows. "
                 "Tolvane Self-Extractor cannot process this\nZip file.")
UNSUPPORTED = "Unsupported compression method"
BAD_CRC = "ZIP damaged: file {path}: Bad CRC {got:08x} (should be {want:08x}).  Possible cause: file transfer error."
CANNOT_CREATE = "Can't create output file: {path}"
FOLDER_FAILED = 'Could not create "{path}" - unzip operation cancelled.'
INVALID_DRIVE = "Drive {letter} is not a valid drive, unzip operation cancelled."
UNSAFE_NAME = "Zip contains the file name {name}, which leads outside the target folder.  Unzip operation cancelled."
NO_PASSWORD = "No password specified"

FIRST = b"first member, written before anything goes wrong\r\n"


def first():
    return z.Member("first.txt", FIRST)


def second(**fields):
    return z.Member("second.txt", b"second member\r\n" * 10, **fields)


def local_only(*members, after=None):
    return b"".join(m.local() + (after(m) if after else b"") for m in members)


class Case:
    def __init__(self, name, data, message=None, files=None):
        self.name = name
        self.data = data
        self.message = message  # None: the run succeeds
        self.files = files      # {name: bytes} expected below the target folder


def read_error(code):
    return ("read", code)


def central_head(name_length, extra=0, comment=0):
    return z.CENTRAL_SIG + bytes(24) + bytes([name_length & 255, name_length >> 8, extra, 0,
                                               comment, 0]) + bytes(12)


M2 = second()
CASES = [
    Case("sig_short", local_only(first()) + b"PK", read_error(9), {"first.txt": FIRST}),
    Case("at_boundary", local_only(first()), read_error(9), {"first.txt": FIRST}),
    Case("local_short", local_only(first()) + z.LOCAL_SIG + bytes(10), read_error(4),
         {"first.txt": FIRST}),
    Case("name_short", local_only(first()) + z.Member("longer-name.txt").local()[:30 + 3],
         read_error(1), {"first.txt": FIRST}),
    Case("data_short", local_only(first()) + second().local()[:-20], read_error(2),
         {"first.txt": FIRST, "second.txt": b""}),
    Case("central_short", local_only(first()) + z.CENTRAL_SIG + bytes(10), read_error(6),
         {"first.txt": FIRST}),
    Case("central_name_short", local_only(first()) + central_head(10) + b"abc", read_error(1),
         {"first.txt": FIRST}),
    Case("end_short", z.archive([first()])[:-22] + z.END_SIG + bytes(5), read_error(7),
         {"first.txt": FIRST}),
    Case("unknown_signature", local_only(first()) + b"XXXX" + z.archive([second()]),
         INVALID_HEADER, {"first.txt": FIRST}),
    Case("descriptor_unannounced", local_only(first(), after=z.descriptor) + z.archive([second()]),
         INVALID_HEADER, {"first.txt": FIRST}),
    Case("name_201_local", local_only(first()) + z.Member("n" * 197 + ".txt", b"x").local(),
         NAME_TOO_LONG, {"first.txt": FIRST}),
    Case("name_201_central", local_only(first()) + central_head(201) + b"c" * 201 +
         z.end_record(1, 0, 0), NAME_TOO_LONG, {"first.txt": FIRST}),
    Case("name_200", z.archive([z.Member("n" * 196 + ".txt", b"two hundred")]), None,
         {"n" * 196 + ".txt": b"two hundred"}),
    Case("method_99_with_data", z.archive([first(), z.Member("odd.bin", b"abc", method=99)]),
         UNSUPPORTED, {"first.txt": FIRST, "odd.bin": b""}),
    Case("method_99_without_data", z.archive([first(), z.Member("odd.bin", b"", method=99)]),
         None, {"first.txt": FIRST, "odd.bin": b""}),
    Case("bad_crc", z.archive([first(), second(crc=0x12345678)]),
         ("crc", "second.txt", 0x12345678),
         {"first.txt": FIRST, "second.txt": b"second member\r\n" * 10}),
    Case("empty_member_bad_crc", z.archive([z.Member("e.txt", b"", crc=0xDEADBEEF)]),
         ("crc", "e.txt", 0xDEADBEEF), {"e.txt": b""}),
    Case("span_markers", z.SPAN_MARKER + local_only(first()) + z.SPAN_MARKER + z.SPAN_MARKER +
         z.archive([second()]), None, {"first.txt": FIRST, "second.txt": b"second member\r\n" * 10}),
    # Bit 3 with the sizes in the local header: the 16 descriptor bytes are
    # stepped over whatever they hold.
    Case("data_descriptors", z.archive([z.Member("d1.txt", b"one" * 50, flags=8, method=8),
                                        z.Member("d2.txt", b"two" * 50, flags=8)],
                                       after=lambda m: b"\xff" * 16),
         None, {"d1.txt": b"one" * 50, "d2.txt": b"two" * 50}),
    # Extra fields, central comments, an archive comment and bytes behind it.
    Case("extras_and_comments",
         local_only(z.Member("x.txt", b"extra", extra=b"\x55\x54\x05\x00\x01\x00\x00\x00\x00")) +
         central_head(5, extra=4, comment=7) + b"x.txtEXTRcomment" +
         z.end_record(1, 0, 0, comment=b"archive comment") + b"JUNK behind the comment",
         None, {"x.txt": b"extra"}),
    # Folder entries: made, not counted, no file; 2 bytes of data passed over
    # when the entry declares no uncompressed size.
    Case("folder_entries", z.archive([z.Member("a/b/", b""),
                                      z.Member("c\\", payload=b"zz", usize=0, crc=0),
                                      z.Member("a/b/in.txt", b"inside")]),
         None, {"a/": None, "a/b/": None, "c/": None, "a/b/in.txt": b"inside"}),
    # One leading separator is dropped; a second one makes an empty step,
    # whose folder cannot be made.
    Case("leading_separator", z.archive([z.Member("/lead.txt", b"lead")]), None,
         {"lead.txt": b"lead"}),
    Case("two_leading_separators", z.archive([first(), z.Member("//two.txt", b"two")]),
         ("folder", "\\"), {"first.txt": FIRST}),
    Case("encrypted_member", z.archive([first(), second(flags=1)]), NO_PASSWORD,
         {"first.txt": FIRST}),
    # Nearly 4 GiB of folder-entry data passed over: forward, past the end
    # of the file, so the next signature comes up short.
    Case("folder_skip_4gib", local_only(first(), z.Member("f/", csize=0xFFFFFFFF, usize=0)) +
         z.archive([second()]), read_error(9), {"first.txt": FIRST, "f/": None}),
]


def make_raw_sfx(wine, name, data, *options):
    folder = wine.drive_c / "walk"
    folder.mkdir(exist_ok=True)
    archive = z.write(str(folder / f"{name}.zip"), data)
    exe = folder / f"{name}.exe"
    bench.make_sfx(archive, exe, "--test-raw-archive", "--no-password-flag", *options)
    return exe


def run_auto(wine, exe, out, **kwargs):
    shutil.rmtree(out, ignore_errors=True)
    return wine.run(exe, ["-auto", wine.win_path(out)], **kwargs)


def expected_text(wine, exe, out, message):
    if isinstance(message, str):
        return message
    if message[0] == "read":
        return READ_ERROR.format(exe=wine.win_path(exe), code=message[1])
    if message[0] == "folder":
        return FOLDER_FAILED.format(path=wine.win_path(out) + message[1])
    _, name, stored = message
    data = {"second.txt": b"second member\r\n" * 10, "e.txt": b""}[name]
    import zlib
    return BAD_CRC.format(path=wine.win_path(out) + "\\" + name, got=zlib.crc32(data), want=stored)


@pytest.mark.parametrize("case", CASES, ids=[c.name for c in CASES])
def test_walk(wine, case):
    exe = make_raw_sfx(wine, case.name, case.data)
    out = wine.drive_c / "walk_out" / case.name
    result = run_auto(wine, exe, out)
    assert result.exit_code == 0
    if case.message is None:
        assert result.box_texts == []
    else:
        assert result.box_texts == [expected_text(wine, exe, out, case.message)]
        box = result.boxes[0]
        assert box.caption == "Tolvane Self-Extractor"
    assert z.tree(out) == case.files


def test_join_over_263_characters_creates_nothing(wine):
    exe = make_raw_sfx(wine, "long_join", z.archive([z.Member("m" * 166 + ".txt", b"x")]))
    out = wine.drive_c / ("d" * 97)   # C:\ and 97 characters: a folder of 100
    assert len(wine.win_path(out)) == 100
    result = run_auto(wine, exe, out)
    assert result.box_texts == [NAME_TOO_LONG]
    assert not out.exists(), "nothing is made for a member whose path is refused"


def test_read_only_file_cannot_be_created(wine):
    exe = make_raw_sfx(wine, "read_only", z.archive([first(), second()]), "--overwrite")
    out = wine.drive_c / "walk_out" / "read_only"
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    locked = out / "second.txt"
    locked.write_bytes(b"kept")
    os.chmod(locked, 0o444)
    # The bench runs as root, for whom the mode alone locks nothing.
    subprocess.run(["chattr", "+i", str(locked)], check=True)
    try:
        result = wine.run(exe, ["-auto", wine.win_path(out)])
    finally:
        subprocess.run(["chattr", "-i", str(locked)], check=True)
    assert result.box_texts == [CANNOT_CREATE.format(path=wine.win_path(locked))]
    assert locked.read_bytes() == b"kept"
    assert (out / "first.txt").read_bytes() == FIRST


def test_folder_blocked_by_a_file(wine):
    exe = make_raw_sfx(wine, "blocked", z.archive([z.Member("a/b/c.txt", b"c")]), "--overwrite")
    out = wine.drive_c / "walk_out" / "blocked"
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    (out / "a").write_bytes(b"a file where a folder is needed")
    result = wine.run(exe, ["-auto", wine.win_path(out)])
    assert result.box_texts == [FOLDER_FAILED.format(path=wine.win_path(out) + "\\a\\b")]


def test_unknown_drive(wine):
    exe = make_raw_sfx(wine, "no_drive", z.archive([first()]))
    result = wine.run(exe, ["-auto", "Q:\\out"])
    assert result.box_texts == [INVALID_DRIVE.format(letter="Q")]
    assert result.exit_code == 0


TRAVERSALS = ["../evil.txt", "sub/../../evil.txt", "..\\evil.txt", "sub/..", "../evil/",
              "sub\\..\\..\\evil.txt", "/../evil.txt"]
# Windows opens these as devices: the part of a step before its first dot
# (or colon), trailing blanks dropped, compared without case.
DEVICES = ["NUL", "sub/nul.txt", "CON", "aux.d/x", "Nul .txt", "nul:x"]
# (name as stored, name as the message shows it): empty once the leading
# separators are dropped.
EMPTY_NAMES = [(b"", '""'), (b"\x00abc", '""'), (b"/", "/")]
UNSAFE_NAMES = [(n, n) for n in TRAVERSALS + DEVICES] + EMPTY_NAMES


@pytest.mark.parametrize("name,shown", UNSAFE_NAMES, ids=[repr(n) for n, _ in UNSAFE_NAMES])
def test_unsafe_names_are_refused(wine, name, shown):
    safe = "t" + str(UNSAFE_NAMES.index((name, shown)))
    exe = make_raw_sfx(wine, safe, z.archive([first(), z.Member(name, b"evil"), second()]))
    base = wine.drive_c / "trav" / safe
    shutil.rmtree(base, ignore_errors=True)
    out = base / "target" / "inner"
    result = run_auto(wine, exe, out)
    assert result.box_texts == [UNSAFE_NAME.format(name=shown)]
    assert z.tree(base) == {"target/": None, "target/inner/": None,
                            "target/inner/first.txt": FIRST}, "nothing outside, nothing for it"


# A long folder joined with an empty name would overrun the folder steps'
# working path; the name is refused before any folder is made.
@pytest.mark.parametrize("length", [259, 260])
def test_empty_name_below_a_long_folder_makes_nothing(wine, length):
    exe = make_raw_sfx(wine, f"empty{length}", z.archive([z.Member(b"", b"data")]))
    base = wine.drive_c / "long_empty"
    shutil.rmtree(base, ignore_errors=True)
    out = base / ("a" * 200) / ("b" * (length - len("C:\\long_empty\\") - 201))
    assert len(wine.win_path(out)) == length
    result = wine.run(exe, ["-auto", wine.win_path(out)])
    assert result.box_texts == [UNSAFE_NAME.format(name='""')]
    assert not base.exists()


def test_names_close_to_devices_are_files(wine):
    names = ["CONSOLE", "com10", "nul_", "LPT0.txt", "auxiliary/x", "sub/x.con"]
    exe = make_raw_sfx(wine, "near_devices", z.archive([z.Member(n, n.encode()) for n in names]))
    out = wine.drive_c / "walk_out" / "near_devices"
    result = run_auto(wine, exe, out)
    assert result.box_texts == []
    assert z.tree(out) == {"auxiliary/": None, "sub/": None, **{n: n.encode() for n in names}}


# The look-up of an existing file takes no pattern: a wildcard name matches
# nothing, so no question is asked, and the system refuses the file.
@pytest.mark.parametrize("name", ["*.txt", "ok_firs?.txt"])
def test_wildcard_names_bring_no_question(wine, name):
    safe = "wild" + str(name.count("?"))
    exe = make_raw_sfx(wine, safe, z.archive([z.Member("ok_first.txt", b"ok"), z.Member(name, b"w")]))
    out = wine.drive_c / "walk_out" / safe
    result = run_auto(wine, exe, out, answer=["&Yes", "OK"])
    assert result.box_texts == [CANNOT_CREATE.format(path=f"{wine.win_path(out)}\\{name}")]
    assert z.tree(out) == {"ok_first.txt": b"ok"}


def test_dot_dot_inside_a_longer_step_is_a_name(wine):
    exe = make_raw_sfx(wine, "dots", z.archive([z.Member("..a/b..c/...x", b"dots")]))
    out = wine.drive_c / "walk_out" / "dots"
    result = run_auto(wine, exe, out)
    assert result.box_texts == []
    assert z.tree(out) == {"..a/": None, "..a/b..c/": None, "..a/b..c/...x": b"dots"}


# Steps of dots and blanks are names to the walk; the system refuses to make
# such folders, so the run ends with message 32 and nothing lands outside.
ODD_STEPS = ["...", ".. ", ". .", "...."]


@pytest.mark.parametrize("step", ODD_STEPS)
def test_steps_the_system_refuses_stay_inside(wine, step):
    safe = "odd" + str(ODD_STEPS.index(step))
    name = f"sub/{step}/evil.txt"
    exe = make_raw_sfx(wine, safe, z.archive([first(), z.Member(name, b"evil")]))
    base = wine.drive_c / "trav" / safe
    shutil.rmtree(base, ignore_errors=True)
    out = base / "target" / "inner"
    result = run_auto(wine, exe, out)
    assert result.box_texts == [FOLDER_FAILED.format(path=f"{wine.win_path(out)}\\sub\\{step}")]
    assert all(p.startswith("target/inner/") or p in ("target/", "target/inner/") for p in z.tree(base))
    assert z.tree(out)["first.txt"] == FIRST


def test_file_times_clamped_field_by_field_and_impossible_days_left_alone(wine):
    import calendar
    import time
    members = [z.Member("clamped.txt", b"c", date=(2001 - 1980) << 9 | 15 << 5 | 0, time_=0xFFFF),
               z.Member("zero.txt", b"z", date=0, time_=0),
               z.Member("leap.txt", b"l", date=z.dos_date(2024, 2, 29), time_=z.dos_time(12, 0, 0)),
               z.Member("april31.txt", b"a", date=z.dos_date(2021, 4, 31), time_=z.dos_time(8, 0, 0)),
               z.Member("feb30.txt", b"f", date=z.dos_date(2023, 2, 30), time_=z.dos_time(8, 0, 0))]
    exe = make_raw_sfx(wine, "times", z.archive(members))
    out = wine.drive_c / "walk_out" / "times"
    before = time.time() - 5
    result = run_auto(wine, exe, out)
    assert result.box_texts == []
    mtime = {m.name.decode(): os.stat(out / m.name.decode()).st_mtime for m in members}
    assert mtime["clamped.txt"] == calendar.timegm((2001, 12, 1, 23, 59, 58))
    assert mtime["zero.txt"] == calendar.timegm((1980, 1, 1, 0, 0, 0))
    assert mtime["leap.txt"] == calendar.timegm((2024, 2, 29, 12, 0, 0))
    for name in ("april31.txt", "feb30.txt"):
        assert before <= mtime[name] <= time.time() + 5, f"{name} keeps the time of its creation"
