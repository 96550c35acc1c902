"""Session fixtures of the Wine test bench (see bench.py and README.md).

wine        the session's prefix: headless (Graphics=null), persistent
            wineserver; shared by all tests, so a test that changes drives,
            versions or the registry puts them back or uses fresh_wine.
fresh_wine  a clean copy of the session's template prefix for one test.
wine_x      a prefix on a private Xvfb display with a virtual desktop, for
            screenshots (WinePrefix.screenshot).
Every prefix lives under one temporary folder and ends with `wineserver -k`
on that prefix only.
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))

import bench  # noqa: E402


@pytest.fixture(scope="session")
def bench_root():
    root = Path(tempfile.mkdtemp(prefix="tsfx-e2e-"))
    yield root
    shutil.rmtree(root, ignore_errors=True)


@pytest.fixture(scope="session")
def wine_template(bench_root):
    """A ready prefix (wineboot done, base settings in), never run itself."""
    if shutil.which("wine") is None:
        pytest.fail("wine is not installed (see .ci/run)")
    return bench.make_template_prefix(bench_root / "template")


def _prefix(template, path, display=None):
    prefix = bench.WinePrefix.copy_of(template, path, display)
    prefix.start_server()
    return prefix


@pytest.fixture(scope="session")
def wine(wine_template, bench_root):
    prefix = _prefix(wine_template, bench_root / "session")
    yield prefix
    prefix.close()


@pytest.fixture
def fresh_wine(wine_template, bench_root):
    path = Path(tempfile.mkdtemp(prefix="fresh-", dir=bench_root)) / "prefix"
    prefix = _prefix(wine_template, path)
    yield prefix
    prefix.close()
    shutil.rmtree(path.parent, ignore_errors=True)


def _start_xvfb():
    """Xvfb on a display number it picks itself (never a fixed one)."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], 30)
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            xvfb.kill()
            os.close(read_end)
            pytest.fail("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


@pytest.fixture(scope="session")
def wine_x(wine_template, bench_root):
    if shutil.which("Xvfb") is None:
        pytest.fail("Xvfb is not installed (see .ci/run)")
    xvfb, display = _start_xvfb()
    prefix = bench.WinePrefix.copy_of(wine_template, bench_root / "x11", display)
    prefix.reg_import(bench.X11_SETTINGS)
    subprocess.run(["wineserver", "-w"], env=prefix.env(), timeout=120)
    fonts = prefix.drive_c / "windows" / "Fonts"
    fonts.mkdir(parents=True, exist_ok=True)
    for font in Path("/usr/share/wine/fonts").glob("*.ttf"):
        if font.name == "marlett.ttf" or font.name.startswith("tahoma"):
            shutil.copy(font, fonts / font.name)
    prefix.start_server()
    yield prefix
    prefix.close()
    xvfb.terminate()
    xvfb.wait(timeout=30)
