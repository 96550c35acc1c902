"""Unattended runs of self-extractors made from archives that real tools
wrote: every file byte for byte what Info-ZIP unzip extracts from the same
archive, every file's time the DOS time of its local header, folders and
empty folders made, the count of message 21, exit code 0."""

import os

import pytest

import bench
import extract_support as support

ARCHIVE_NAMES = sorted(support.CORPUS_ARCHIVES)


@pytest.fixture(scope="module")
def corpus(tmp_path_factory):
    root = tmp_path_factory.mktemp("corpus")
    support.make_corpus(str(root / "tree"))
    archives = {}
    for name, maker in support.CORPUS_ARCHIVES.items():
        path = str(root / f"{name}.zip")
        maker(str(root / "tree"), path)
        oracle = support.unzip_oracle(path, str(root / f"{name}.unzip"))
        archives[name] = (path, oracle)
    return archives


def extracted_times(folder, archive):
    """{name: (mtime of our file, DOS time of its local header)} for files."""
    out = {}
    for name, date, time_, _flags in support.local_headers(archive):
        if name.endswith("/"):
            continue
        path = os.path.join(folder, name)
        out[name] = (int(os.stat(path).st_mtime), support.dos_to_epoch(date, time_))
    return out


@pytest.mark.parametrize("name", ARCHIVE_NAMES)
def test_auto_switch_extracts_what_unzip_extracts(wine, corpus, tmp_path, name):
    archive, oracle = corpus[name]
    exe = support.sfx_in(wine, "auto", f"{name}.exe", archive)
    out = support.fresh_folder(wine, "out", name)
    result = wine.run(exe, ["-auto", wine.win_path(out)])
    assert result.exit_code == 0
    assert result.box_texts == [], "an unattended run that succeeds shows no box"
    assert support.tree(out) == support.tree(oracle)
    for member, (ours, stored) in extracted_times(str(out), archive).items():
        assert ours == stored, f"{member}: time {ours}, local header says {stored}"


def test_auto_flag_with_configured_folder(wine, corpus):
    archive, oracle = corpus["zip-default"]
    out = support.fresh_folder(wine, "flagged_out")
    exe = support.sfx_in(wine, "auto", "flagged.exe", archive, "--auto", "--folder", wine.win_path(out))
    result = wine.run(exe)
    assert result.exit_code == 0
    assert result.box_texts == []
    assert support.tree(out) == support.tree(oracle)


@pytest.mark.parametrize("name,files", [("zip-default", 8), ("zip-no-folders", 8), ("7z-mx9", 8)])
def test_pressed_unzip_counts_files_not_folders(wine, corpus, name, files):
    archive, oracle = corpus[name]
    out = support.fresh_folder(wine, "count_out", name)
    exe = support.sfx_in(wine, "count", f"{name}.exe", archive, "--folder", wine.win_path(out))
    wine.run(exe, script=[
        "wait dialog has=106",
        "press 1",
        f"wait box text={bench.script_text(f'{files} file(s) unzipped successfully')}",
        "press OK",
        "wait dialog has=106",
        f"expect item.109={bench.script_text(f'{files} file(s) unzipped successfully')}",
        "press 2",
        "exit code=0",
    ])
    assert support.tree(out) == support.tree(oracle)
