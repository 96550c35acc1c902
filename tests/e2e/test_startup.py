"""The start-up of the self-extractor under Wine, driven through its real
boxes: the self-checks of its own file (stub CRC, entry point, end record,
configuration strings, message table), "-info", the Windows version, the
complete word, the start-up message with its button forms and captions, and
the library search. Every run ends with exit code 0."""

import shutil
import struct
import subprocess
import sys
import zlib
from pathlib import Path

import pytest

import bench
from bench import script_text as q

sys.path.insert(0, str(bench.ROOT / "resources"))
import make_resources  # noqa: E402

TITLE = "Tolvane Self-Extractor"
HEADER_CORRUPT = "Tolvane Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error"
DAMAGED = ("Zip file is damaged, truncated, or has been changed since it was created.   "
           "If you downloaded this file, try downloading again.")
INCOMPLETE = "This is an incomplete self-extractor;\nplease re-create the file and try again."
NEEDS_WIN32 = "This 32-bit self-extracting Zip file requires Windows 95, 98 or NT"
INFO = "About this archive: three small files."

# The main dialog is up; Close ends it.
CLOSE_DIALOG = ["wait dialog has=106", "press 2"]


def make_zip(folder: Path) -> Path:
    return bench.zip_python(folder / "payload.zip", {"a.txt": "alpha\r\n", "b/c.txt": "gamma\r\n"})


def make_sfx(folder: Path, *options: str, name: str = "setup.exe", stub: Path = bench.STUB) -> Path:
    out = folder / name
    bench.make_sfx(make_zip(folder), out, "--info", INFO, *options, stub=stub)
    return out


def patch(path: Path, offset: int, data: bytes) -> None:
    content = bytearray(path.read_bytes())
    content[offset:offset + len(data)] = data
    path.write_bytes(bytes(content))


def header_field(path: Path, offset: int) -> int:
    """A 32-bit field of the file's HeaderBlock."""
    content = path.read_bytes()
    marker = content.find(b"QVX\x01sfx\x02")
    assert marker >= 0
    return struct.unpack_from("<I", content, marker + offset)[0]


def only_box(result, text, buttons, caption=TITLE):
    """The run showed exactly one box, with this text, caption and buttons,
    no dialog, and ended with exit code 0."""
    assert [(b.text, b.caption, b.buttons) for b in result.boxes] == [(text, caption, buttons)]
    assert result.dialogs == []
    assert result.exit_code == 0


def dialog_only(result):
    assert result.boxes == []
    assert len(result.dialogs) == 1
    assert result.exit_code == 0


def test_stub_holds_no_zip_signature():
    stub = bench.STUB.read_bytes()
    for signature in (b"PK\x03\x04", b"PK\x01\x02", b"PK\x05\x06", b"PK00", b"PK\x07\x08"):
        assert signature not in stub


# The DOS stub's text lies in front of the section table; the information
# text lies in the ConfigStrings, behind the image.
IN_FRONT = "in-front"
BEHIND = "behind"


def changed_byte(sfx: Path, where: str) -> None:
    content = sfx.read_bytes()
    if where == IN_FRONT:
        offset = content.find(b"This program cannot be run in DOS mode")
        assert 0 < offset < struct.unpack_from("<I", content, 0x3C)[0]
    else:
        offset = content.find(INFO.encode())
    patch(sfx, offset, bytes([content[offset] ^ 0x20]))


@pytest.mark.parametrize("options, where, corrupt", [
    pytest.param([], IN_FRONT, True, id="crc-over-all-in-front"),
    pytest.param([], BEHIND, True, id="crc-over-all-behind"),
    pytest.param(["--no-crc"], IN_FRONT, False, id="no-crc"),
    pytest.param(["--no-crc"], BEHIND, False, id="no-crc-behind"),
    pytest.param(["--crc-from-section-table"], IN_FRONT, False, id="section-table-in-front-passes"),
    pytest.param(["--crc-from-section-table"], BEHIND, True, id="section-table-behind"),
])
def test_changed_stub_byte(wine, tmp_path, options, where, corrupt):
    sfx = make_sfx(tmp_path, *options)
    changed_byte(sfx, where)
    if corrupt:
        only_box(wine.run(sfx, "", answer="OK"), HEADER_CORRUPT, ["OK"])
    else:
        dialog_only(wine.run(sfx, "", CLOSE_DIALOG))


def test_builder_crc_off_by_one_is_refused(wine, tmp_path):
    sfx = make_sfx(tmp_path, "--test-bad-crc")
    only_box(wine.run(sfx, "", answer="OK"), HEADER_CORRUPT, ["OK"])


def truncated_before_end_record(folder: Path) -> Path:
    sfx = make_sfx(folder)
    end_record = header_field(sfx, 20)
    content = sfx.read_bytes()
    assert content[end_record:end_record + 4] == b"PK\x05\x06"
    sfx.write_bytes(content[:end_record + 2])
    return sfx


# Message 39 comes after the engine's start-up and before "-info" is answered.
@pytest.mark.parametrize("damage", ["entry-point", "truncated"])
@pytest.mark.parametrize("args", ["", "-info"])
def test_damaged_file_shows_message_39(wine, tmp_path, damage, args):
    if damage == "entry-point":
        sfx = make_sfx(tmp_path, "--test-entry-point", "1234")
    else:
        sfx = truncated_before_end_record(tmp_path)
    only_box(wine.run(sfx, args, answer="OK"), DAMAGED, ["OK"])


@pytest.mark.parametrize("args", ["-info", "x-infoy", "/auto -info C:\\x"])
def test_info_request(wine, tmp_path, args):
    sfx = make_sfx(tmp_path)
    only_box(wine.run(sfx, args, answer="OK"), INFO, ["OK"])


@pytest.mark.parametrize("args", ["-INFO", "/info", "-Info"])
def test_no_info_request_in_another_case_or_behind_a_slash(wine, tmp_path, args):
    sfx = make_sfx(tmp_path)
    dialog_only(wine.run(sfx, args, CLOSE_DIALOG))


def test_incomplete_self_extractor(wine, tmp_path):
    sfx = make_sfx(tmp_path, "--test-incomplete")
    only_box(wine.run(sfx, "", answer="OK"), INCOMPLETE, ["OK"])


def test_win32s_is_refused(wine, tmp_path):
    sfx = make_sfx(tmp_path)
    only_box(wine.run(sfx, "", answer="OK", version="win31"), NEEDS_WIN32, ["OK"])


# NT below version 4 runs without Browse; the other versions offer it.
@pytest.mark.parametrize("version, browse", [("nt351", False), ("win95", True), ("nt40", True), ("winxp", True)])
def test_windows_versions_that_run(wine, tmp_path, version, browse):
    sfx = make_sfx(tmp_path)
    result = wine.run(sfx, "", CLOSE_DIALOG, version=version)
    dialog_only(result)
    button = result.dialogs[0].item(115)
    assert (button is not None and button.visible) == browse


STARTUP = "Welcome!\nThis installs three small files."


# options, answer, the box's buttons, whether the dialog follows
STARTUP_FORMS = [
    pytest.param([], "OK", ["OK"], True, id="ok"),
    pytest.param(["--startup-yesno"], "&Yes", ["&Yes", "&No"], True, id="yes"),
    pytest.param(["--startup-yesno"], "&No", ["&Yes", "&No"], False, id="no-ends"),
    pytest.param(["--startup-okcancel"], "OK", ["OK", "Cancel"], True, id="ok-of-okcancel"),
    pytest.param(["--startup-okcancel"], "Cancel", ["OK", "Cancel"], False, id="cancel-ends"),
    pytest.param(["--flags", "100000"], "OK", ["OK"], True, id="okcancel-bit-alone-is-ok"),
]


@pytest.mark.parametrize("options, answer, buttons, goes_on", STARTUP_FORMS)
def test_startup_message_forms(wine, tmp_path, options, answer, buttons, goes_on):
    sfx = make_sfx(tmp_path, "--startup", STARTUP, *options)
    script = [f"wait box text={q(STARTUP)}", f"press {q(answer)}"]
    result = wine.run(sfx, "", script + (CLOSE_DIALOG if goes_on else []))
    assert [(b.text, b.caption, b.buttons) for b in result.boxes] == [(STARTUP, TITLE, buttons)]
    assert len(result.dialogs) == (1 if goes_on else 0)
    assert result.exit_code == 0


@pytest.mark.parametrize("options, caption", [
    pytest.param(["--title", "Tolvane Demo", "--use-title"], "Tolvane Demo", id="title-with-0x10"),
    pytest.param(["--title", "Tolvane Demo"], TITLE, id="title-without-0x10"),
    pytest.param(["--use-title"], TITLE, id="0x10-with-empty-title"),
])
def test_startup_message_caption(wine, tmp_path, options, caption):
    sfx = make_sfx(tmp_path, "--startup", STARTUP, "--startup-okcancel", *options)
    result = wine.run(sfx, "", answer="Cancel")
    only_box(result, STARTUP, ["OK", "Cancel"], caption)


def config_block(length: int) -> bytes:
    """Five strings of exactly length bytes: entry 1, which goes nowhere,
    takes the slack; the information text is the one "-info" shows."""
    strings = [b"", None, b"", b"", INFO.encode()]
    fixed = sum(len(s) for s in strings if s is not None) + 5
    strings[1] = b"u" * (length - fixed)
    return b"".join(s + b"\0" for s in strings)


@pytest.mark.parametrize("length, loads", [(1256, True), (1257, False)])
def test_config_strings_limit(wine, tmp_path, length, loads):
    block = tmp_path / "config.bin"
    block.write_bytes(config_block(length))
    assert len(block.read_bytes()) == length
    sfx = make_sfx(tmp_path, "--test-config-file", str(block))
    result = wine.run(sfx, "-info", answer="OK")
    only_box(result, INFO if loads else HEADER_CORRUPT, ["OK"])


@pytest.mark.parametrize("block", [
    pytest.param(b"C:\\out\0\0hello\0title\0", id="four-NULs"),
    pytest.param(b"f" * 261 + b"\0\0\0\0\0", id="folder-of-261"),
    pytest.param(b"\0\0" + b"s" * 514 + b"\0\0\0", id="startup-of-514"),
])
def test_config_strings_refused(wine, tmp_path, block):
    path = tmp_path / "config.bin"
    path.write_bytes(block)
    sfx = make_sfx(tmp_path, "--test-config-file", str(path))
    only_box(wine.run(sfx, "", answer="OK"), HEADER_CORRUPT, ["OK"])


def test_config_strings_fill_the_dialog_and_the_startup_message(wine, tmp_path):
    sfx = make_sfx(tmp_path, "--folder", "C:\\from config", "--startup", STARTUP)
    result = wine.run(sfx, "", [f"wait box text={q(STARTUP)}", "press OK", "wait dialog has=106",
                                "read 106", "press 2"])
    assert result.read(106) == "C:\\from config"
    assert result.exit_code == 0


def table_stream_in_stub():
    """The stub's bytes, where its message-table stream starts in them, the
    stream and the 53 stored two-byte offsets, as the resource step made them."""
    stored = make_resources.build(str(bench.ROOT / "resources"))
    stream = stored["stored"][stored["stream_start"]:]
    offsets = struct.unpack_from("<53H", stored["stored"])
    content = bench.STUB.read_bytes()
    at = content.find(stream)
    assert at > 0 and content.find(stream, at + 1) < 0
    return content, at, stream, offsets


def stub_with_stream(folder: Path, name: str, stream: bytes) -> Path:
    """A copy of the stub whose message-table stream begins with this one,
    which must fit into the stream's place."""
    content, at, shipped, _ = table_stream_in_stub()
    assert len(stream) <= len(shipped)
    stub = folder / name
    stub.write_bytes(content)
    patch(stub, at, stream)
    return stub


def damaged_table_stub(folder: Path) -> Path:
    """A copy of the stub whose message-table stream begins with a complete
    stream of its own that decodes to 7,000 bytes, more than the table's
    working buffer holds."""
    encoder = zlib.compressobj(9, zlib.DEFLATED, -15, 9, zlib.Z_FIXED)
    return stub_with_stream(folder, "damaged_stub.exe", encoder.compress(b"x" * 7000) + encoder.flush())


def converting_table_stub(folder: Path, credit: bytes) -> Path:
    """A copy of the stub whose credit text (entry 43) is this one, padded
    with blanks to the shipped text's length, so that every offset stays and
    the table, deflated again, fits the stream's place."""
    _, _, shipped, offsets = table_stream_in_stub()
    table = bytearray(zlib.decompressobj(-15).decompress(shipped))
    length = offsets[44] - 1 - offsets[43]
    assert len(credit) <= length
    table[offsets[43]:offsets[44] - 1] = credit.ljust(length)
    encoder = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
    return stub_with_stream(folder, "converting_stub.exe", encoder.compress(bytes(table)) + encoder.flush())


def test_damaged_message_table_stream(wine, tmp_path):
    sfx = make_sfx(tmp_path, "--no-crc", stub=damaged_table_stub(tmp_path))
    only_box(wine.run(sfx, "-info", answer="OK"), HEADER_CORRUPT, ["OK"])


def test_config_offset_beyond_archive_offset(wine, tmp_path):
    # A HeaderBlock whose ConfigOffset lies beyond ArchiveOffset: the block's
    # length wraps and is refused before anything is read.
    sfx = make_sfx(tmp_path, "--no-crc")
    content = sfx.read_bytes()
    marker = content.find(b"QVX\x01sfx\x02")
    archive = struct.unpack_from("<I", content, marker + 12)[0]
    patch(sfx, marker + 16, struct.pack("<I", archive + 1))
    only_box(wine.run(sfx, "", answer="OK"), HEADER_CORRUPT, ["OK"])


# A library planted beside the self-extractor, whose DllMain leaves a marker
# file behind when it loads.
PLANT = r"""
#include <windows.h>
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        char path[MAX_PATH];
        DWORD n = GetModuleFileNameA(instance, path, MAX_PATH - 8);
        lstrcpyA(path + n, ".loaded");
        HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0);
        if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    }
    return TRUE;
}
"""

# The loads a program without the safe forms would make from the same
# folder: Shell32 by its bare name ("bare"), or by its full path without
# restricting the search first ("full"), which takes Shell32's own import
# shlwapi.dll from the program's folder. Either proves the plants loadable.
PROBE = r"""
#include <windows.h>
int WINAPI WinMain(HINSTANCE a, HINSTANCE b, LPSTR line, int d) {
    char path[MAX_PATH + 16];
    if (lstrcmpA(line, "bare") == 0) return LoadLibraryA("Shell32.dll") ? 0 : 1;
    GetSystemDirectoryA(path, MAX_PATH);
    lstrcatA(path, "\\Shell32.dll");
    return LoadLibraryA(path) ? 0 : 1;
}
"""

PLANTED = ("Shell32.dll", "shlwapi.dll", "version.dll")


def compile_win32(source: str, out: Path, *flags: str) -> Path:
    src = out.with_suffix(".c")
    src.write_text(source)
    subprocess.run(["i686-w64-mingw32-gcc", "-O2", "-s", *flags, str(src), "-o", str(out)], check=True)
    return out


def prefer_native(wine, exe_name: str, libraries, on: bool) -> None:
    """Wine loads its own builtin libraries unless a program's overrides ask
    for native ones first, as a Windows system takes a library it finds in
    the program's folder."""
    key = rf"HKCU\Software\Wine\AppDefaults\{exe_name}\DllOverrides"
    for library in libraries:
        if on:
            wine.reg_add(key, library, "native,builtin")
        else:
            wine.reg_delete(key, library)


def loaded_plants(folder: Path):
    found = [name for name in PLANTED if (folder / f"{name}.loaded").exists()]
    for name in found:
        (folder / f"{name}.loaded").unlink()
    return found


# version.dll keeps Wine's own order: Wine's user32 imports it, so a native
# preference would load the plant before any program's first instruction,
# which no program can prevent (Windows' user32 does not import it).
@pytest.mark.parametrize("probe_way, probe_loads", [("bare", ["Shell32.dll"]), ("full", ["shlwapi.dll"])])
def test_planted_libraries_beside_the_stub_do_not_load(wine, tmp_path, probe_way, probe_loads):
    folder = tmp_path / "downloads"
    folder.mkdir()
    sfx = make_sfx(folder)
    for name in PLANTED:
        compile_win32(PLANT, folder / name, "-shared")
    probe = compile_win32(PROBE, folder / "probe.exe", "-mwindows")
    for exe in ("probe.exe", "setup.exe"):
        prefer_native(wine, exe, ("shell32", "shlwapi"), True)
    try:
        assert wine.run(probe, probe_way, []).exit_code == 0
        assert loaded_plants(folder) == probe_loads, "the plants load without the safe forms"
        result = wine.run(sfx, "", CLOSE_DIALOG)
    finally:
        for exe in ("probe.exe", "setup.exe"):
            prefer_native(wine, exe, ("shell32", "shlwapi"), False)
    dialog_only(result)
    assert result.dialogs[0].item(115).visible, "Shell32 loaded from the system folder"
    assert loaded_plants(folder) == []


CREDITS = ("Tolvane Self-Extractor\n\nUnpacks the Zip archive that it carries into a folder of your choice.\n"
           "Written by the Tolvane team in Malmo.")


# The credit text is plain ASCII: the same in every code page, double-byte
# ones included. The box's OK (id 1) is spelt in the locale's language.
@pytest.mark.parametrize("locale", [None, "ru_RU", "ja_JP"])
def test_about_shows_the_credit_text(wine, tmp_path, locale):
    sfx = make_sfx(tmp_path)
    result = wine.run(sfx, "", ["wait dialog has=106", "press 112", "wait box", "press 1"] + CLOSE_DIALOG,
                      locale=locale)
    assert [(b.raw_text, b.caption) for b in result.boxes] == [(CREDITS.encode(), TITLE)]
    assert result.boxes[0].item(1).kind == "push"
    assert result.exit_code == 0


# Letters above 127 in OEM code page 437: o-umlaut, u-umlaut, sharp s, e-acute.
OEM_CREDIT = b"Made in Malm\x94, \x81ber Stra\xe1e und Caf\x82."


# A stub whose credit text holds letters above 127: the texts come out in
# the ANSI code page, converted from the system's OEM code page (437 to 1252
# by default, 866 to 1251 under ru_RU). The dialog template behind the texts
# is not converted.
@pytest.mark.parametrize("locale, oem, ansi", [(None, "cp437", "cp1252"), ("ru_RU", "cp866", "cp1251")])
def test_texts_come_out_in_the_ansi_code_page(wine, tmp_path, locale, oem, ansi):
    sfx = make_sfx(tmp_path, stub=converting_table_stub(tmp_path, OEM_CREDIT))
    result = wine.run(sfx, "", ["wait dialog has=106", "press 112", "wait box", "press 1"] + CLOSE_DIALOG,
                      locale=locale)
    shown = OEM_CREDIT.decode(oem).encode(ansi)
    assert shown != OEM_CREDIT
    assert [b.raw_text.rstrip(b" ") for b in result.boxes] == [shown]
    assert result.dialogs[0].item(105).text == "Unzip to &folder: "
    assert result.exit_code == 0


def test_own_path_takes_the_long_name_in_its_stored_case(wine, tmp_path):
    sfx = make_sfx(tmp_path, name="MixedCase Setup.exe")
    typed = wine.win_path(sfx).rsplit("\\", 1)[0] + "\\mixedcase setup.EXE"
    result = wine.run(typed, "", CLOSE_DIALOG)
    dialog_only(result)
    assert result.dialogs[0].item(101).text == \
        "To unzip all files in MixedCase Setup.exe to the specified folder press the Unzip button."


# The ANSI code pages that get the dialog font: the program starts and shows
# its dialog with the font made.
@pytest.mark.parametrize("locale", ["th_TH", "ja_JP", "zh_CN", "ko_KR", "zh_TW"])
def test_dialog_font_code_pages(wine, tmp_path, locale):
    sfx = make_sfx(tmp_path)
    dialog_only(wine.run(sfx, "", CLOSE_DIALOG, locale=locale))


# The switch is read after SfxFlags: NOAUTO turns the configured unattended
# mode off; AUTO turns it on with a folder, quoted or not, and a folder
# written into the word itself is upper-cased with it.
@pytest.mark.parametrize("options, args, unattended, folder", [
    pytest.param(["--auto"], "/NOAUTO", False, None, id="noauto-over-the-flag"),
    pytest.param([], '-auto "C:\\quoted out"', True, "C:\\quoted out", id="auto-quoted-folder"),
    pytest.param([], "/Auto C:\\plain out", True, "C:\\plain out", id="auto-unquoted-folder"),
    pytest.param([], "-autoinner", True, "INNER", id="folder-inside-the-word"),
])
def test_command_line_switch(wine, tmp_path, options, args, unattended, folder):
    own = wine.drive_c / "switch" / tmp_path.name
    own.mkdir(parents=True)
    sfx = make_sfx(own, "--folder", "configured", *options)
    for path in ("quoted out", "plain out"):
        shutil.rmtree(wine.drive_c / path, ignore_errors=True)
    if unattended:
        result = wine.run(sfx, args)
        assert result.boxes == []
        assert result.exit_code == 0
        target = own / folder if not folder.startswith("C:") else wine.unix_path(folder)
        assert (target / "a.txt").read_bytes() == b"alpha\r\n"
        assert (target / "b" / "c.txt").read_bytes() == b"gamma\r\n"
    else:
        result = wine.run(sfx, args, ["wait dialog has=106", "sleep 300", "read 106", "press 2"])
        dialog_only(result)
        assert result.read(106) == "configured"
        assert not (own / "configured").exists(), "nothing unzipped without unattended mode"
