"""The main job on the embedded example: packs examples/archive into a ZIP
archive, turns it into a self-extractor with the builder, runs it unattended
under Wine in a private prefix, and lists what it wrote.

Run through ./demo.sh, which builds the stub and the builder first.
"""
import shutil
import sys
import tempfile
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

import bench  # noqa: E402

TARGET = "C:\\tolvane-demo"


def pack(source: Path, archive: Path) -> None:
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for path in sorted(source.rglob("*")):
            z.write(path, path.relative_to(source).as_posix())


def main() -> int:
    source = ROOT / "examples" / "archive"
    work = Path(tempfile.mkdtemp(prefix="tsfx-demo-"))
    prefix = None
    try:
        archive = work / "example.zip"
        pack(source, archive)
        sfx = work / "example.exe"
        made = bench.make_sfx(archive, sfx, "--auto", "--folder", TARGET,
                              "--title", "Tolvane example", "--use-title")
        # The builder's own line: the file, its size, members and flags.
        print(made.stdout.decode(errors="replace").strip())
        print(f"(stub {bench.STUB.stat().st_size} bytes, archive {archive.stat().st_size} bytes)")

        print("preparing a private Wine prefix ...")
        prefix = bench.WinePrefix(bench.make_template_prefix(work / "prefix"))
        prefix.start_server()
        result = prefix.run(sfx, "", None, answer="OK", allow_fail=True)
        for box in result.boxes:
            print(f"message box \"{box.caption}\": {box.text}")
        print(f"exit code: {result.exit_code}")

        out = prefix.unix_path(TARGET)
        written = sorted(p for p in out.rglob("*")) if out.exists() else []
        print(f"unpacked into {TARGET}:")
        same = True
        for path in written:
            name = path.relative_to(out).as_posix()
            if path.is_dir():
                print(f"  {name}/")
                continue
            original = source / name
            equal = original.is_file() and original.read_bytes() == path.read_bytes()
            same = same and equal
            print(f"  {name}  {path.stat().st_size} bytes  {'identical' if equal else 'DIFFERENT'}")
        expected = sum(1 for p in source.rglob("*") if p.is_file())
        got = sum(1 for p in written if p.is_file())
        ok = result.exit_code == 0 and same and got == expected
        print("demo " + ("succeeded" if ok else f"failed: {got} of {expected} files"))
        return 0 if ok else 1
    finally:
        if prefix:
            prefix.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
