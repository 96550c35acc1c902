"""Archives for the extraction tests: a small corpus of files and folders,
archives of it written by Python's zipfile, Info-ZIP zip and 7z, hand-made
records for the malformed cases, the oracle (Info-ZIP unzip) that every
extracted tree is compared with, and a run that traces the texts the program
gives its dialog items."""

import os
import random
import re
import shutil
import struct
import subprocess
import time
import zipfile
import zlib

import bench

# Local times of the corpus (even seconds: the ZIP format keeps two-second steps).
CORPUS_TIME = time.mktime((2021, 6, 15, 13, 45, 30, 0, 0, -1))


def make_corpus(root):
    """A tree with text, binary, empty and buffer-edge files, nested and empty
    folders. Returns root."""
    rng = random.Random(1234)
    files = {
        "readme.txt": b"Tolvane corpus\r\n" * 40,
        "empty.bin": b"",
        "edge2048.bin": bytes(rng.randrange(256) for _ in range(2048)),
        "edge2049.bin": bytes(rng.randrange(256) for _ in range(2049)),
        "docs/guide.txt": "".join(f"line {i}: {'lorem ipsum ' * (i % 7)}\n" for i in range(3000)).encode(),
        "docs/deep/er/table.csv": "".join(f"{i},{i * i},{i % 13}\n" for i in range(5000)).encode(),
        "bin/random.dat": bytes(rng.randrange(256) for _ in range(70000)),
        "bin/zeros.dat": bytes(150000),
    }
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    os.makedirs(os.path.join(root, "empty_folder"), exist_ok=True)
    os.makedirs(os.path.join(root, "docs", "empty_inner"), exist_ok=True)
    stamp = CORPUS_TIME
    for dirpath, dirnames, filenames in os.walk(root):
        for name in filenames:
            stamp += 2
            os.utime(os.path.join(dirpath, name), (stamp, stamp))
    return root


def _walk_sorted(root):
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames.sort()
        rel = os.path.relpath(dirpath, root)
        if rel != ".":
            yield rel.replace(os.sep, "/") + "/", None
        for name in sorted(filenames):
            path = os.path.join(dirpath, name)
            yield os.path.relpath(path, root).replace(os.sep, "/"), path


def zipfile_archive(root, out, method):
    with zipfile.ZipFile(out, "w", method) as z:
        for arcname, path in _walk_sorted(root):
            if path is None:
                z.write(os.path.join(root, arcname), arcname)
            else:
                z.write(path, arcname)
    return out


def infozip_archive(root, out, level=None, folders=True):
    args = ["zip", "-q", "-r", "-X"]
    if level is not None:
        args.append(f"-{level}")
    if not folders:
        args.append("-D")
    subprocess.run(args + [os.path.abspath(out), "."], cwd=root, check=True)
    return out


def sevenzip_archive(root, out, level):
    subprocess.run(["7z", "a", "-tzip", f"-mx={level}", "-bd", "-bso0", "-bsp0",
                    os.path.abspath(out), "."], cwd=root, check=True)
    return out


# The archives of the corpus that the unattended runs check: name -> maker.
CORPUS_ARCHIVES = {
    "zipfile-stored": lambda r, o: zipfile_archive(r, o, zipfile.ZIP_STORED),
    "zipfile-deflated": lambda r, o: zipfile_archive(r, o, zipfile.ZIP_DEFLATED),
    "zip-0": lambda r, o: infozip_archive(r, o, 0),
    "zip-1": lambda r, o: infozip_archive(r, o, 1),
    "zip-9": lambda r, o: infozip_archive(r, o, 9),
    "zip-default": lambda r, o: infozip_archive(r, o),
    "zip-no-folders": lambda r, o: infozip_archive(r, o, folders=False),
    "7z-mx0": lambda r, o: sevenzip_archive(r, o, 0),
    "7z-mx1": lambda r, o: sevenzip_archive(r, o, 1),
    "7z-mx9": lambda r, o: sevenzip_archive(r, o, 9),
}


def unzip_oracle(archive, dest):
    """What Info-ZIP unzip extracts from the archive."""
    os.makedirs(dest, exist_ok=True)
    subprocess.run(["unzip", "-q", "-o", archive, "-d", dest], check=True)
    return dest


def tree(root):
    """{relative path: bytes, or None for a folder}."""
    out = {}
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        if rel != ".":
            out[rel.replace(os.sep, "/") + "/"] = None
        for name in filenames:
            path = os.path.join(dirpath, name)
            with open(path, "rb") as f:
                out[os.path.relpath(path, root).replace(os.sep, "/")] = f.read()
    return out


def local_headers(archive):
    """(name, dos_date, dos_time, flags) of every local header, in file order,
    found through the central directory."""
    out = []
    with zipfile.ZipFile(archive) as z, open(archive, "rb") as f:
        for info in z.infolist():
            f.seek(info.header_offset)
            head = f.read(30)
            (sig, _ver, flags, _method, dos_time, dos_date, _crc, _cs, _us, nlen,
             _elen) = struct.unpack("<IHHHHHIIIHH", head)
            assert sig == 0x04034B50
            name = f.read(nlen).decode("cp437")
            out.append((name, dos_date, dos_time, flags))
    return out


def dos_to_epoch(dos_date, dos_time):
    """The DOS date and time as seconds since 1970, read as UTC."""
    import calendar
    year = 1980 + (dos_date >> 9)
    month = (dos_date >> 5) & 15
    day = dos_date & 31
    hours = dos_time >> 11
    minutes = (dos_time >> 5) & 63
    seconds = (dos_time & 31) * 2
    return calendar.timegm((year, month, day, hours, minutes, seconds, 0, 0, 0))


def dos_date(year, month, day):
    return (year - 1980) << 9 | month << 5 | day


def dos_time(hours, minutes, seconds):
    return hours << 11 | minutes << 5 | seconds // 2


# ---- hand-made records ----

LOCAL_SIG = b"PK\x03\x04"
CENTRAL_SIG = b"PK\x01\x02"
END_SIG = b"PK\x05\x06"
SPAN_MARKER = b"PK00"
DESCRIPTOR_SIG = b"PK\x07\x08"


class Member:
    """One member as it will be written; the fields may be set to lie."""

    def __init__(self, name, data=b"", method=None, flags=0, date=None, time_=None,
                 crc=None, csize=None, usize=None, extra=b"", payload=None):
        self.name = name.encode("cp437") if isinstance(name, str) else name
        self.data = data
        if method is None:
            method = 0
        self.method = method
        if payload is None:
            if method == 8:
                c = zlib.compressobj(9, zlib.DEFLATED, -15)
                payload = c.compress(data) + c.flush()
            else:
                payload = data
        self.payload = payload
        self.flags = flags
        self.date = dos_date(2020, 2, 29) if date is None else date
        self.time = dos_time(10, 20, 30) if time_ is None else time_
        self.crc = zlib.crc32(data) if crc is None else crc
        self.csize = len(payload) if csize is None else csize
        self.usize = len(data) if usize is None else usize
        self.extra = extra
        self.offset = 0

    def local(self):
        head = struct.pack("<4sHHHHHIIIHH", LOCAL_SIG, 20, self.flags, self.method, self.time,
                           self.date, self.crc, self.csize, self.usize, len(self.name),
                           len(self.extra))
        return head + self.name + self.extra + self.payload

    def central(self, name=None):
        name = self.name if name is None else name
        return struct.pack("<4sHHHHHHIIIHHHHHII", CENTRAL_SIG, 20, 20, self.flags, self.method,
                           self.time, self.date, self.crc, self.csize, self.usize, len(name),
                           0, 0, 0, 0, 0, self.offset) + name


def descriptor(member):
    return struct.pack("<4sIII", DESCRIPTOR_SIG, member.crc, member.csize, member.usize)


def end_record(count, cd_size, cd_offset, comment=b""):
    return struct.pack("<4sHHHHIIH", END_SIG, 0, 0, count, count, cd_size, cd_offset,
                       len(comment)) + comment


def archive(members, after=None, before=b"", comment=b""):
    """A whole archive: optional bytes before, each member's local record
    (with after(member) behind it), the central directory, the end record."""
    body = bytearray(before)
    for m in members:
        m.offset = len(body)
        body += m.local()
        if after:
            body += after(m)
    cd_offset = len(body)
    cd = b"".join(m.central() for m in members)
    return bytes(body) + cd + end_record(len(members), len(cd), cd_offset, comment)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def sfx_in(wine, folder, file_name, archive, *options):
    """The builder's self-extractor of archive at C:\\folder\\file_name."""
    where = wine.drive_c / folder
    where.mkdir(parents=True, exist_ok=True)
    exe = where / file_name
    bench.make_sfx(archive, exe, *options)
    return exe


def fresh_folder(wine, *parts):
    """The folder below C:\\ that parts name, removed with all it holds, for
    a run to unpack into."""
    out = wine.drive_c.joinpath(*parts)
    shutil.rmtree(out, ignore_errors=True)
    return out


# ---- texts the program gives its dialog items ----

RELAY_KEY = r"HKCU\Software\Wine\Debug"
_ITEM_TEXT_CALL = re.compile(
    r'Call user32\.SetDlgItemTextA\(([0-9a-f]+),([0-9a-f]+),[0-9a-f]+ ("(?:[^"\\]|\\.)*")\)')


def run_tracing_item_texts(wine, exe, script, **options):
    """wine.run with Wine's relay trace of the program's SetDlgItemTextA
    calls, which sees a text that the dialog does not outlive (the status
    line's last text before a failed run ends the dialog). Returns the
    result and the texts given to each item id, in order: {id: [text]}."""
    wine.reg_add(RELAY_KEY, "RelayInclude", "user32.SetDlgItemTextA")
    try:
        result = wine.run(exe, script=script, env={"WINEDEBUG": "+relay"}, **options)
    finally:
        wine.reg_delete(RELAY_KEY, "RelayInclude")
    texts = {}
    for match in _ITEM_TEXT_CALL.finditer(result.stderr):
        texts.setdefault(int(match.group(2), 16), []).append(bench.unquote(match.group(3)).decode("cp1252"))
    return result, texts
