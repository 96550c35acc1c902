"""Pictures of the real stub for the README: the main dialog, the meter
during a run and the password dialog, taken under Wine on a private Xvfb
display from self-extractors of the embedded example (examples/archive) and
cropped to the program's windows.

    ./build.sh && /usr/bin/python3 examples/screenshots.py [FOLDER]

writes dialog.png, meter.png and password.png into FOLDER (default
docs/pictures) and prints what each shows. For the meter the example gets
two members of random bytes, one in front of data/table.csv and one at the
end: the archive then passes 512 KiB, so the meter is shown from the start,
and a data/table.csv already in the folder holds the run half-way at the
overwrite question. The password dialog's example is encrypted by Info-ZIP
zip with the password "tolvane".
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "examples"))

import bench  # noqa: E402
from demo import pack  # noqa: E402

SOURCE = ROOT / "examples" / "archive"
FOLDER = "C:\\Tolvane example"
TITLE = ["--title", "Tolvane example", "--use-title", "--title-caption"]
PASSWORD = "tolvane"
MAIN = "wait dialog has=106"
q = bench.script_text


def pack_with_pads(archive: Path) -> None:
    """The example in its own order with two 320 KiB random members added,
    one in front of data/table.csv, one at the end."""
    pad = random.Random(9).randbytes(320 * 1024)
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for path in sorted(SOURCE.rglob("*")):
            name = path.relative_to(SOURCE).as_posix()
            if name == "data/table.csv":
                z.writestr("data/sample-1.bin", pad)
            z.write(path, name)
        z.writestr("docs/sample-2.bin", pad[::-1])


def pack_encrypted(archive: Path) -> None:
    names = sorted(p.relative_to(SOURCE).as_posix() for p in SOURCE.rglob("*"))
    subprocess.run(["zip", "-q", "-X", "-P", PASSWORD, str(archive), *names], cwd=SOURCE, check=True)


def example_sfx(work: Path, name: str, make_archive) -> Path:
    """A self-extractor example.exe in its own folder (the main dialog names
    the file) from the archive that make_archive writes."""
    folder = work / name
    folder.mkdir()
    make_archive(folder / "example.zip")
    bench.make_sfx(folder / "example.zip", folder / "example.exe", "--folder", FOLDER, *TITLE)
    return folder / "example.exe"


def fonts_without_droid(work: Path) -> Path:
    """A fontconfig file that shows Wine the system's font folders except
    the one of Droid Sans Fallback (Ghostscript, which ImageMagick brings,
    installs it). That font has no Latin letters, yet Wine gives it the
    meter's Shift-JIS font request, and the meter's text becomes boxes;
    without it the request falls to a Latin font, as on a Western Windows.
    Wine takes the folders alone from fontconfig, so a folder must go."""
    fonts = Path("/usr/share/fonts")
    folders = {p.parent for p in fonts.rglob("*") if p.suffix.lower() in (".ttf", ".otf", ".ttc")}
    folders -= {p.parent for p in fonts.rglob("DroidSansFallback*")}
    config = work / "fonts.conf"
    config.write_text('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n' +
                      "".join(f"  <dir>{folder}</dir>\n" for folder in sorted(folders)) +
                      f"  <cachedir>{work / 'fontconfig'}</cachedir>\n</fontconfig>\n")
    return config


def crop(result: bench.Result, shot: str, out: Path) -> bench.Window:
    """The shot cut to the windows the driver had found before it was taken
    (the virtual desktop fills the X screen, so their screen coordinates are
    the picture's); returns the last of them."""
    found = 0
    for line in result.transcript:
        if line.startswith("shot ") and bench.parse_fields(line)["name"] == shot.encode():
            break
        found += line.startswith("window ")
    windows = result.windows[:found]
    left = min(w.rect[0] for w in windows)
    top = min(w.rect[1] for w in windows)
    right = max(w.rect[2] for w in windows)
    bottom = max(w.rect[3] for w in windows)
    subprocess.run(["convert", str(result.shots[shot]), "-crop",
                    f"{right - left}x{bottom - top}+{left}+{top}", "+repage", str(out)], check=True)
    return windows[-1]


def main() -> int:
    pictures = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "docs" / "pictures"
    pictures.mkdir(parents=True, exist_ok=True)
    work = Path(tempfile.mkdtemp(prefix="tsfx-shots-"))
    xvfb = prefix = None
    try:
        print("preparing a private Wine prefix on a private X display ...")
        os.environ["FONTCONFIG_FILE"] = str(fonts_without_droid(work))
        template = bench.make_template_prefix(work / "template")
        xvfb, display = bench.start_xvfb()
        prefix = bench.make_x_prefix(template, work / "x11", display)
        target = prefix.unix_path(FOLDER)

        exe = example_sfx(work, "plain", lambda archive: pack(SOURCE, archive))
        result = prefix.run(exe, script=[
            MAIN, "sleep 1000", "shot dialog", "press &Close", "exit code=0"])
        shown = crop(result, "dialog", pictures / "dialog.png")
        print(f"dialog.png: the main dialog \"{shown.caption}\"")

        exe = example_sfx(work, "padded", pack_with_pads)
        (target / "data").mkdir(parents=True)
        (target / "data" / "table.csv").write_bytes(b"an older table\r\n")
        result = prefix.run(exe, script=[
            MAIN, "press &Unzip", "wait box text~\"already exists\"", "sleep 1000", "shot meter",
            "press Yes", "answer OK text~\"unzipped successfully\"", MAIN, "press &Close",
            "exit code=0"])
        shown = crop(result, "meter", pictures / "meter.png")
        print(f"meter.png: the meter held at the question \"{shown.text}\"")
        shutil.rmtree(target)

        exe = example_sfx(work, "encrypted", pack_encrypted)
        result = prefix.run(exe, script=[
            MAIN, "press &Unzip", "wait dialog caption=\"Tolvane Self-Extractor - Password\"",
            f"set 402 {q(PASSWORD)}", "sleep 1000", "shot password", "press OK",
            "answer OK text~\"unzipped successfully\"", MAIN, "press &Close", "exit code=0"])
        shown = crop(result, "password", pictures / "password.png")
        print(f"password.png: the dialog \"{shown.caption}\" over the main dialog")
        print(f"pictures in {pictures}")
        return 0
    finally:
        if prefix:
            prefix.close()
        if xvfb:
            xvfb.terminate()
            xvfb.wait(timeout=30)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
