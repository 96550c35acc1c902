"""Encrypted archives driven through the real password dialog: archives that
Info-ZIP zip (check byte from the time, bit 3 set) and 7z (check byte from
the CRC) encrypted, made into self-extractors by the builder (which sets the
password flag itself). The dialog's look and place, OK with an empty field,
a wrong password, the right one, the ways to cancel, later Unzips in the same
process, a typed password longer than the field's read limit, unattended
mode, archives that mix encrypted and plain members, and archives that ask
nothing or have no password flag."""

import random
import struct
import subprocess
import tempfile
import zipfile
import zlib
from pathlib import Path

import pytest

import bench
import extract_support as z

q = bench.script_text

PASSWORD = "Tolvane pass"
CAPTION = "Tolvane Self-Extractor - Password"
PROMPT = "This self-extracting Zip file is password protected.\n\nPlease type the &password:"
ASK = f"wait dialog caption={q(CAPTION)}"
ASK_AGAIN = ASK + " same"   # the dialog whose OK was pressed last
MAIN = "wait dialog has=106"
WRONG = "Incorrect password specified"
NO_PASSWORD = "No password specified"

_rng = random.Random(77)
# Deflated and stored members (zip and 7z store the random bytes), several
# 2,048-byte pieces, a folder, and an empty file: its data is the 12-byte
# encryption header alone.
FILES = {
    "readme.txt": b"An encrypted member of the Tolvane bench.\r\n" * 60,
    "empty.txt": b"",
    "data/random.bin": bytes(_rng.randrange(256) for _ in range(5000)),
    "data/zeros.bin": bytes(70000),
}


def done(count):
    return f"answer OK text={q(f'{count} file(s) unzipped successfully')}"


def zip_streamed(path, files, password):
    """zip writing to its standard output (here a file): bit 3 and extra fields."""
    with tempfile.TemporaryDirectory(prefix="zipsrc-") as src:
        names = bench.write_tree(src, files)
        with open(path, "wb") as out:
            subprocess.run(["zip", "-q", "-P", password, "-", *names], cwd=src, stdout=out,
                           check=True, timeout=120)
    return Path(path)


MAKERS = {
    "zip": lambda p, files, pw: bench.zip_debian(p, files, "-P", pw),
    "zip-streamed": zip_streamed,
    "7z": lambda p, files, pw: bench.zip_7z(p, files, f"-p{pw}", "-mem=ZipCrypto"),
}
# Whether the maker sets bit 3 (a data descriptor: check byte from the time).
DESCRIPTOR = {"zip": True, "zip-streamed": True, "7z": False}


def check_archive(path, files, password, descriptor):
    """The fixture is what the test needs: every file member encrypted, bit 3
    as expected in the local headers and in zipinfo's view of the central
    directory, Python's zipfile decrypts it with the password, and every
    encryption header fits the password."""
    for name, _date, _time, flags in z.local_headers(str(path)):
        if not name.endswith("/"):
            assert flags & 1, f"{path.name}: {name} is not encrypted"
            assert bool(flags & 8) == descriptor, f"{path.name}: {name} flags {flags:#x}"
    listing = subprocess.run(["zipinfo", "-v", str(path)], capture_output=True, text=True).stdout
    expected = "yes" if descriptor else "no"
    headers = [line.split()[-1] for line in listing.splitlines() if "extended local header:" in line]
    assert headers and set(headers) == {expected}, listing
    with zipfile.ZipFile(path) as archive:
        for info in archive.infolist():
            if info.filename in files:
                assert archive.read(info, pwd=password.encode()) == files[info.filename]
    assert all(header_fits(password.encode(), header, check) for header, check in encryption_headers(path))


@pytest.fixture(scope="module")
def archives(tmp_path_factory):
    root = tmp_path_factory.mktemp("password")
    made = {}
    for name, maker in MAKERS.items():
        path = maker(root / f"{name}.zip", FILES, PASSWORD)
        check_archive(path, FILES, PASSWORD, DESCRIPTOR[name])
        with zipfile.ZipFile(path) as archive:
            assert archive.getinfo("empty.txt").compress_size == 12
        made[name] = path
    return made


def make_exe(wine, archive, name, *options):
    return z.sfx_in(wine, "pw", f"{name}.exe", archive, *options)


def out_folder(wine, name):
    return z.fresh_folder(wine, "pw_out", name)


def files_in(out):
    return {name: data for name, data in z.tree(out).items() if data is not None}


def password_dialogs(result):
    return [w for w in result.dialogs if w.caption == CAPTION]


@pytest.mark.parametrize("maker,locale", [
    ("zip", None), ("zip-streamed", None), ("7z", None),
    ("zip", "ja_JP"),   # the dialog font for the field
])
def test_dialog_then_the_right_password_extracts_every_file(wine, archives, maker, locale):
    out = out_folder(wine, f"right-{maker}-{locale}")
    exe = make_exe(wine, archives[maker], f"right-{maker}", "--folder", wine.win_path(out))
    result = wine.run(exe, script=[
        MAIN, "press &Unzip",
        ASK, f"expect item.401={q(PROMPT)} item.402=\"\"",
        "press OK",   # an empty field does nothing: the same dialog stays
        ASK_AGAIN, f"set 402 {q(PASSWORD)}", "press OK",
        done(len(FILES)),
        MAIN, "press &Close", "exit code=0"], locale=locale)
    assert files_in(out) == FILES
    [dialog] = password_dialogs(result)
    assert dialog.buttons == ["OK", "Cancel"]
    assert dialog.item(402).kind == "edit"
    left, top, right, bottom = dialog.rect
    width, height = dialog.screen
    assert abs((width - (right - left)) // 2 - left) <= 1, f"not centred: {dialog.rect} on {dialog.screen}"
    assert abs((height - (bottom - top)) // 2 - top) <= 1, f"not centred: {dialog.rect} on {dialog.screen}"
    assert len(result.boxes) == 1, "nothing but the result box"


def crc_step(crc, byte):
    """One byte of the CRC-32 that the key schedule runs on."""
    return zlib.crc32(bytes([byte]), crc ^ 0xFFFFFFFF) ^ 0xFFFFFFFF


def header_fits(password, header, check):
    """Whether the 12-byte encryption header, decrypted with the password by
    the traditional ZIP cipher, ends in the check byte."""
    keys = [0x12345678, 0x23456789, 0x34567890]

    def update(byte):
        keys[0] = crc_step(keys[0], byte)
        keys[1] = ((keys[1] + (keys[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        keys[2] = crc_step(keys[2], keys[1] >> 24)

    for byte in password:
        update(byte)
    for byte in header:
        t = (keys[2] | 2) & 0xFFFF
        plain = byte ^ ((t * (t ^ 1)) & 0xFFFF) >> 8
        update(plain)
    return plain == check


def encryption_headers(path):
    """(12-byte header, check byte) of every encrypted member, in file order;
    the check byte is the time's high byte when bit 3 is set, else the CRC's."""
    out = []
    with zipfile.ZipFile(path) as archive, open(path, "rb") as f:
        for info in sorted(archive.infolist(), key=lambda i: i.header_offset):
            f.seek(info.header_offset)
            flags, dos_time, crc, name_length, extra_length = struct.unpack("<6xH2xH2xI8xHH", f.read(30))
            if flags & 1:
                f.seek(name_length + extra_length, 1)
                out.append((f.read(12), dos_time >> 8 if flags & 8 else crc >> 24))
    return out


# Wrong passwords of three kinds, each a list to choose from: the first
# whose check byte no member's header accepts is typed, since about one
# password in 256 passes the check of a freshly made archive by chance.
WRONG_PASSWORDS = {
    "case": [PASSWORD[:i] + PASSWORD[i].swapcase() + PASSWORD[i + 1:]
             for i in range(len(PASSWORD)) if PASSWORD[i].isalpha()],
    "shorter": [PASSWORD[:-k] for k in range(1, len(PASSWORD))],
    "longer": [PASSWORD + c for c in "sabcdefghijklmnopqrtuvwxyz"],
}


def wrong_password(archive, kind):
    headers = encryption_headers(archive)
    assert headers
    for typed in WRONG_PASSWORDS[kind]:
        if not any(header_fits(typed.encode(), header, check) for header, check in headers):
            return typed
    raise AssertionError(f"every {kind} password passes a check byte of {archive}")


@pytest.mark.parametrize("maker,kind", [
    ("zip", "case"),       # check byte from the time
    ("7z", "shorter"),     # check byte from the CRC
    ("7z", "longer"),
])
def test_wrong_password_ends_the_run(wine, archives, maker, kind):
    typed = wrong_password(archives[maker], kind)
    with zipfile.ZipFile(archives[maker]) as archive:
        for info in archive.infolist():
            if info.flag_bits & 1:
                with pytest.raises(RuntimeError):
                    archive.read(info, pwd=typed.encode())   # zipfile's check byte differs too
    out = out_folder(wine, f"wrong-{maker}-{kind}")
    exe = make_exe(wine, archives[maker], f"wrong-{maker}-{kind}", "--folder", wine.win_path(out))
    result = wine.run(exe, script=[
        MAIN, "press &Unzip", ASK, f"set 402 {q(typed)}", "press OK",
        f"answer OK text={q(WRONG)}", "exit code=0"])
    assert [b.caption for b in result.boxes] == ["Tolvane Self-Extractor"]
    assert files_in(out) == {}, "no file is made for a member whose header does not fit"


@pytest.mark.parametrize("cancel", ["press Cancel", "key escape 402", "close"])
def test_cancel_starts_nothing_and_unzip_comes_back(wine, archives, cancel):
    out = out_folder(wine, "cancel")
    exe = make_exe(wine, archives["zip"], "cancel", "--folder", wine.win_path(out))
    result = wine.run(exe, script=[
        MAIN, "press &Unzip", ASK, f"set 402 {q(PASSWORD)}", cancel,
        MAIN, "expect enabled.1=1 timeout=5000",
        "press &Close", "exit code=0"])
    assert result.boxes == []
    assert not out.exists(), "a cancelled question runs nothing"


def test_later_unzips_ask_again_and_cancel_there_keeps_the_dialog_open(wine, archives):
    # The member read last is encrypted, so every later Unzip asks again.
    out = out_folder(wine, "again")
    exe = make_exe(wine, archives["7z"], "again", "--folder", wine.win_path(out), "--overwrite")
    result = wine.run(exe, script=[
        MAIN, "press &Unzip", ASK, f"set 402 {q(PASSWORD)}", "press OK", done(len(FILES)),
        MAIN, "press &Unzip", ASK, "press Cancel",
        MAIN, "expect enabled.1=1 timeout=5000",
        "press &Unzip", ASK, f"set 402 {q('second ' + PASSWORD)}", "press OK",
        f"answer OK text={q(WRONG)}", "exit code=0"])
    assert len(password_dialogs(result)) == 3
    assert files_in(out) == FILES, "the first run's files stay"


def mixed_archive(path):
    """Encrypted, plain, encrypted, plain: zip adds each member to the same
    archive, with or without the password."""
    members = [("one.txt", b"first, encrypted\r\n" * 30, True),
               ("two.txt", b"second, plain\r\n" * 30, False),
               ("three.bin", bytes(range(256)) * 20, True),
               ("four.txt", b"fourth, plain and last\r\n" * 30, False)]
    with tempfile.TemporaryDirectory(prefix="zipsrc-") as src:
        for name, data, encrypted in members:
            Path(src, name).write_bytes(data)
            password = ["-P", PASSWORD] if encrypted else []
            subprocess.run(["zip", "-q", "-X", *password, str(path), name], cwd=src, check=True)
    flags = [f & 1 for _n, _d, _t, f in z.local_headers(str(path))]
    assert flags == [1, 0, 1, 0]
    return path, {name: data for name, data, _ in members}


def test_mixed_members_and_a_second_unzip_that_asks_nothing(wine, tmp_path):
    archive, files = mixed_archive(tmp_path / "mixed.zip")
    out = out_folder(wine, "mixed")
    exe = make_exe(wine, archive, "mixed", "--folder", wine.win_path(out))
    result = wine.run(exe, script=[
        MAIN, "press &Unzip", ASK, f"set 402 {q(PASSWORD)}", "press OK", done(4),
        # The last member read was plain: no question, the password typed
        # before serves the encrypted members again.
        MAIN, "check 102 1", "press &Unzip", done(4),
        MAIN, "press &Close", "exit code=0"])
    assert len(password_dialogs(result)) == 1
    assert files_in(out) == files


def test_typed_password_is_cut_to_254_characters(wine, tmp_path):
    typed = "".join(chr(ord("A") + (i * 7) % 58) for i in range(300)).replace("\\", "/").replace("`", "~")
    files = {"long.txt": b"behind a long password\r\n" * 20}
    archive = bench.zip_7z(tmp_path / "long.zip", files, f"-p{typed[:254]}", "-mem=ZipCrypto")
    with zipfile.ZipFile(archive) as z7:
        assert z7.read("long.txt", pwd=typed[:254].encode()) == files["long.txt"]
        for longer in (typed[:255], typed):
            with pytest.raises(RuntimeError):
                z7.read("long.txt", pwd=longer.encode())
    out = out_folder(wine, "long")
    exe = make_exe(wine, archive, "long", "--folder", wine.win_path(out))
    wine.run(exe, script=[
        MAIN, "press &Unzip", ASK, f"set 402 {q(typed)}", "press OK", done(1),
        MAIN, "press &Close", "exit code=0"])
    assert files_in(out) == files


def test_unattended_mode_still_asks(wine, archives):
    out = out_folder(wine, "auto")
    exe = make_exe(wine, archives["zip"], "auto", "--folder", wine.win_path(out), "--auto")
    result = wine.run(exe, script=[ASK, f"set 402 {q(PASSWORD)}", "key return 402", "exit code=0"])
    assert result.boxes == []
    assert files_in(out) == FILES


def test_no_dialog_for_an_archive_without_encryption(wine, tmp_path):
    archive = bench.zip_debian(tmp_path / "plain.zip", FILES)
    out = out_folder(wine, "plain")
    exe = make_exe(wine, archive, "plain", "--folder", wine.win_path(out))
    result = wine.run(exe, script=[MAIN, "press &Unzip", done(len(FILES)),
                                   MAIN, "press &Close", "exit code=0"])
    assert password_dialogs(result) == []
    assert files_in(out) == FILES


def test_without_the_password_flag_an_encrypted_member_stops_the_run(wine, archives):
    out = out_folder(wine, "noflag")
    exe = make_exe(wine, archives["zip"], "noflag", "--folder", wine.win_path(out),
                   "--no-password-flag")
    result = wine.run(exe, script=[MAIN, "press &Unzip", f"answer OK text={q(NO_PASSWORD)}",
                                   "exit code=0"])
    assert password_dialogs(result) == []
    assert files_in(out) == {}


READ_ERROR = "Error reading {exe}.  Possible cause: bad disk or file transfer error. <{code}>"
PLAIN = z.Member("plain.txt", b"a plain member before the encrypted one\r\n")


# Hand-made archives, carried as they stand: an encryption header that the
# archive does not hold in full is a read error with code 14, nothing of the
# member is written, and nothing behind it is read as its data.
@pytest.mark.parametrize("name,data", [
    # CompressedSize 5: no room for the header; a second member follows.
    ("no_room", z.archive([PLAIN, z.Member("short.bin", flags=1, payload=b"\x11" * 5),
                           z.Member("after.txt", b"the next member\r\n" * 4)])),
    # The archive ends 5 bytes into the header.
    ("cut_short", PLAIN.local() + z.Member("cut.bin", flags=1, payload=b"\x22" * 5, csize=30).local()),
])
def test_encryption_header_not_in_the_archive(wine, tmp_path, name, data):
    archive = z.write(str(tmp_path / f"{name}.zip"), data)
    out = out_folder(wine, name)
    exe = make_exe(wine, archive, name, "--test-raw-archive", "--password", "--folder", wine.win_path(out))
    text = READ_ERROR.format(exe=wine.win_path(exe), code=14)
    result = wine.run(exe, script=[MAIN, "press &Unzip", ASK, f"set 402 {q(PASSWORD)}", "press OK",
                                   f"answer OK text={q(text)}", "exit code=0"])
    assert len(result.boxes) == 1
    assert files_in(out) == {"plain.txt": PLAIN.data}
