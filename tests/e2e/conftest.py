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

import shutil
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


@pytest.fixture(scope="session")
def wine_x(wine_template, bench_root):
    try:
        xvfb, display = bench.start_xvfb()
    except bench.BenchError as error:
        pytest.fail(str(error))
    prefix = bench.make_x_prefix(wine_template, bench_root / "x11", display)
    yield prefix
    prefix.close()
    xvfb.terminate()
    xvfb.wait(timeout=30)
