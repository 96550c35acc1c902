"""The main dialog driven through its real windows: the info line and the
caption, the folder field's preset, Browse by Windows version, the empty
folder, the overwrite question's three answers, a second Unzip in the same
process, About, and the ways to close it."""

import shutil

import pytest

import bench
import extract_support as z

MAIN = "wait dialog has=106"
q = bench.script_text


def info_line(name):
    return f"To unzip all files in {name} to the specified folder press the Unzip button."


def small_archive(path, names=("a.txt", "b.txt", "c.txt")):
    return z.write(str(path), z.archive([z.Member(n, f"member {n}\r\n".encode() * 5) for n in names]))


@pytest.fixture(scope="module")
def archive(tmp_path_factory):
    return small_archive(tmp_path_factory.mktemp("dialog") / "three.zip")


def sfx(wine, archive, name, *options):
    return z.sfx_in(wine, "dlg", name, archive, *options)


@pytest.mark.parametrize("name,shown", [
    ("abcdefghijklmnopqrst.exe", "abcdefghijklmnopqrst.exe"),   # 24 characters
    ("abcdefghijklmnopqrstu.exe", "this self-extractor file"),  # 25
])
def test_info_line_and_caption(wine, archive, name, shown):
    exe = sfx(wine, archive, name)
    wine.run(exe, script=[
        MAIN,
        f"expect item.101={q(info_line(shown))} caption={q('Tolvane Self-Extractor - ' + name)}",
        "press 2", "exit code=0"])


@pytest.mark.parametrize("options,caption", [
    (("--title-caption",), "Setup"),
    (("--title-caption", "--use-title", "--title", "Install Thing"), "Install Thing"),
    (("--use-title", "--title", "Install Thing"), "Tolvane Self-Extractor - cap.exe"),
])
def test_caption_from_the_configuration(wine, archive, options, caption):
    exe = sfx(wine, archive, "cap.exe", *options)
    wine.run(exe, script=[MAIN, f"expect caption={q(caption)}", "press 2", "exit code=0"])


def test_folder_preset_and_overwrite_box_from_the_configuration(wine, archive):
    exe = sfx(wine, archive, "preset.exe", "--folder", "C:\\preset\\here", "--overwrite")
    preset = q("C:\\preset\\here")
    wine.run(exe, script=[MAIN, f"expect item.106={preset} checked.102=1",
                          "press 2", "exit code=0"])


def test_dot_is_the_programs_own_folder(wine, archive):
    exe = sfx(wine, archive, "dot.exe", "--folder", ".")
    own = q("C:\\dlg")
    wine.run(exe, script=[MAIN, f"expect item.106={own} checked.102=0",
                          "press 2", "exit code=0"])


def test_empty_folder_is_refused_and_unzip_comes_back(wine, archive):
    exe = sfx(wine, archive, "nofolder.exe")
    result = wine.run(exe, script=[
        MAIN, "set 106 \"\"",
        "press 1",
        "wait box text=\"No folder specified.\"",
        "press OK",
        MAIN, "expect enabled.1=1",
        "set 106 " + q("C:\\dlg_out\\typed"),
        "press 1",
        f"wait box text={q('3 file(s) unzipped successfully')}", "press OK",
        MAIN, "press 2", "exit code=0"])
    assert [b.caption for b in result.boxes] == ["Tolvane Self-Extractor"] * 2
    assert sorted(z.tree(wine.drive_c / "dlg_out" / "typed")) == ["a.txt", "b.txt", "c.txt"]


@pytest.mark.parametrize("version,browse", [
    (None, True), ("win95", True), ("nt40", True), ("nt351", False), ("winxp", True)])
def test_browse_button_by_windows_version(wine, archive, version, browse):
    exe = sfx(wine, archive, "browse.exe", "--folder", "C:\\x")
    result = wine.run(exe, script=[MAIN, "dump", "press 2", "exit code=0"], version=version)
    item = result.dumps[0].item(115)
    assert (item is not None and item.visible) == browse


def prepare_existing(wine, name):
    out = wine.drive_c / "dlg_out" / name
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    (out / "b.txt").write_bytes(b"old b")
    return out


def overwrite_question(wine, out, name):
    return f"File {wine.win_path(out)}\\{name} already exists.  Overwrite file?"


@pytest.mark.parametrize("answer,b_text,count", [
    ("Yes", b"member b.txt\r\n" * 5, 3),
    ("No", b"old b", 2),
])
def test_overwrite_question_yes_and_no(wine, archive, answer, b_text, count):
    out = prepare_existing(wine, answer)
    exe = sfx(wine, archive, f"ow{answer}.exe", "--folder", wine.win_path(out))
    wine.run(exe, script=[
        MAIN, "press 1",
        f"wait box text={q(overwrite_question(wine, out, 'b.txt'))}",
        "expect button=&Yes button=&No button=Cancel",
        f"press {answer}",
        f"wait box text={q(f'{count} file(s) unzipped successfully')}", "press OK",
        MAIN, "press 2", "exit code=0"])
    assert (out / "b.txt").read_bytes() == b_text
    assert (out / "c.txt").exists(), "the walk goes on behind the question"


def test_overwrite_question_cancel_ends_the_program(wine, archive):
    out = prepare_existing(wine, "Cancel")
    exe = sfx(wine, archive, "owCancel.exe", "--folder", wine.win_path(out))
    result = wine.run(exe, script=[
        MAIN, "press 1",
        f"wait box text={q(overwrite_question(wine, out, 'b.txt'))}",
        "press Cancel",
        "exit code=0"])
    assert len(result.boxes) == 1, "Cancel shows nothing more"
    assert (out / "b.txt").read_bytes() == b"old b"
    assert not (out / "c.txt").exists()


def test_second_unzip_in_the_same_process(wine, archive):
    out = wine.drive_c / "dlg_out" / "twice"
    shutil.rmtree(out, ignore_errors=True)
    exe = sfx(wine, archive, "twice.exe", "--folder", wine.win_path(out))
    wine.run(exe, script=[
        MAIN, "press 1",
        f"wait box text={q('3 file(s) unzipped successfully')}", "press OK",
        # Close is the default button now; the files exist, so each one is asked about.
        MAIN, "expect enabled.1=1",
        "press 1",
        f"wait box text={q(overwrite_question(wine, out, 'a.txt'))}", "press No",
        f"wait box text={q(overwrite_question(wine, out, 'b.txt'))}", "press Yes",
        f"wait box text={q(overwrite_question(wine, out, 'c.txt'))}", "press No",
        f"wait box text={q('1 file(s) unzipped successfully')}", "press OK",
        MAIN, "check 102 1", "press 1",
        f"wait box text={q('3 file(s) unzipped successfully')}", "press OK",
        MAIN, "press 2", "exit code=0"])


def test_about_box(wine, archive):
    exe = sfx(wine, archive, "about.exe", "--folder", "C:\\x")
    result = wine.run(exe, script=[MAIN, "press 112", "wait box", "press OK",
                                   MAIN, "press 2", "exit code=0"])
    box = result.boxes[0]
    assert box.caption == "Tolvane Self-Extractor"
    assert box.text.startswith("Tolvane Self-Extractor\n\n")
    assert box.buttons == ["OK"]


@pytest.mark.parametrize("close", ["key escape", "press 2", "press &Close", "close"])
def test_closing_the_dialog(wine, archive, close):
    out = wine.drive_c / "dlg_out" / "closed"
    shutil.rmtree(out, ignore_errors=True)
    exe = sfx(wine, archive, "close.exe", "--folder", wine.win_path(out))
    result = wine.run(exe, script=[MAIN, close, "exit code=0"])
    assert result.boxes == []
    assert not out.exists(), "closing unzips nothing"
