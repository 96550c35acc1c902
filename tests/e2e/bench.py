"""The Wine test bench: private Wine prefixes, the UI driver, fixture makers.

Every e2e test imports this module (conftest.py makes the prefixes). A
`WinePrefix` owns one private WINEPREFIX with its own persistent wineserver;
`WinePrefix.run` starts a program under the UI driver (tests/driver) and
returns a `Result` with the program's exit code, the driver's transcript and
the windows it saw. The fixture makers write ZIP archives with Python's
zipfile, Debian's zip and 7z, and `make_sfx` turns one into a
self-extractor with the builder. tests/e2e/README.md documents the API and
the driver's script language.
"""

import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
import zipfile
from dataclasses import dataclass, field
from pathlib import Path
from typing import Dict, List, Optional, Sequence, Tuple, Union

ROOT = Path(__file__).resolve().parents[2]
STUB = ROOT / "build" / "win32" / "tsfx32.exe"
DRIVER = ROOT / "build" / "win32" / "tests" / "driver" / "uidriver.exe"
TESTPROG = ROOT / "build" / "win32" / "tests" / "driver" / "testprog.exe"
BUILDER = ROOT / "build" / "host" / "tools" / "tsfx-build"

# The environment every Wine command of the bench runs in (plus WINEPREFIX).
WINE_ENV = {
    "WINEARCH": "win32",
    "WINEDEBUG": "-all",
    "WINEDLLOVERRIDES": "mscoree,mshtml=",
    "TZ": "UTC",
}

# Settings of every new prefix: crashes end at once (exit code 5 instead of a
# debugger dialog that waits forever), windows without an X server.
BASE_SETTINGS = r"""REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Graphics"="null"
"""

# Settings of the screenshot prefix: the X11 driver, one virtual desktop
# (windows then close at once and carry their captions).
X11_SETTINGS = r"""REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Graphics"="x11"

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1024x768"
"""

# ANSI code page of each locale a test may ask for (the default is 1252).
LOCALE_CODEPAGES = {
    "ja_JP": "cp932", "zh_CN": "cp936", "ko_KR": "cp949", "zh_TW": "cp950", "th_TH": "cp874",
}

# Drive kinds as HKLM\Software\Wine\Drives spells them.
DRIVE_KINDS = ("floppy", "cdrom", "hd", "network", "ramdisk")

# Exit code of a crashed Windows program (0xC0000005's low byte).
CRASH_CODE = 5


class BenchError(AssertionError):
    """A bench step went wrong (Wine, the driver, a fixture tool)."""


# ---------------------------------------------------------------- transcript

@dataclass
class Item:
    """One child item of a dialog or message box, as the driver read it."""
    id: int
    cls: str
    kind: str          # push, check, radio, group, button, edit, static, other
    text: str
    visible: bool
    enabled: bool
    checked: Optional[int]  # BM_GETCHECK of check boxes and radio buttons
    raw: bytes = b""   # the text's bytes in the program's ANSI code page


@dataclass
class Window:
    """A dialog or message box as the driver saw it."""
    hwnd: str
    kind: str          # "box" or "dialog"
    caption: str
    visible: bool
    enabled: bool
    text: str = ""     # a box's text (item 0xFFFF)
    items: List[Item] = field(default_factory=list)
    raw_text: bytes = b""
    rect: Tuple[int, int, int, int] = (0, 0, 0, 0)  # left, top, right, bottom on the screen
    screen: Tuple[int, int] = (0, 0)                 # the screen's width and height

    @property
    def is_box(self) -> bool:
        return self.kind == "box"

    @property
    def buttons(self) -> List[str]:
        """Texts of the visible push buttons, '&' kept, in window order."""
        return [i.text for i in self.items if i.kind == "push" and i.visible]

    def item(self, item_id: int) -> Optional[Item]:
        for i in self.items:
            if i.id == item_id:
                return i
        return None


@dataclass
class Result:
    """What one driven run left behind."""
    driver_code: int             # 0 ok, 1 a step failed, 2 usage or start failure
    exit_code: Optional[int]     # the program's exit code (32 bits), None if it never ended
    transcript: List[str]
    windows: List[Window]        # every window when first seen, in order
    dumps: List[Window]          # windows written by "dump" steps
    reads: List[Tuple[int, str]]  # (id, text) of every "read" step
    failure: Optional[str]       # the driver's "fail" line, if any
    shots: Dict[str, Path] = field(default_factory=dict)  # "shot" steps' PNGs (wine_x only)
    reason: Optional[str] = None  # the fail line's reason, unquoted
    stdout: str = ""
    stderr: str = ""

    @property
    def boxes(self) -> List[Window]:
        return [w for w in self.windows if w.is_box]

    @property
    def dialogs(self) -> List[Window]:
        return [w for w in self.windows if not w.is_box]

    @property
    def box_texts(self) -> List[str]:
        return [w.text for w in self.boxes]

    @property
    def crashed(self) -> bool:
        return (self.exit_code is not None and self.exit_code & 0xFF == CRASH_CODE) or \
            self.driver_code == CRASH_CODE

    def read(self, item_id: int) -> str:
        """The text of the last "read" step of an item."""
        texts = [t for i, t in self.reads if i == item_id]
        if not texts:
            raise KeyError(f"no read of item {item_id} in the transcript")
        return texts[-1]

    def text(self) -> str:
        return "\n".join(self.transcript)


_FIELD = re.compile(r'(\w+)=("(?:[^"\\]|\\.)*"|\S*)')
_ESCAPES = {"n": b"\n", "r": b"\r", "t": b"\t", "\\": b"\\", '"': b'"'}


def unquote(value: str) -> bytes:
    """The bytes of a transcript value ("..." with C escapes, or a bare word)."""
    if not value.startswith('"'):
        return value.encode("latin-1")
    out = bytearray()
    body = value[1:-1]
    i = 0
    while i < len(body):
        c = body[i]
        if c == "\\":
            e = body[i + 1]
            if e == "x":
                out.append(int(body[i + 2:i + 4], 16))
                i += 4
                continue
            out += _ESCAPES[e]
            i += 2
            continue
        out += c.encode("latin-1")
        i += 1
    return bytes(out)


def parse_fields(line: str) -> Dict[str, bytes]:
    return {m.group(1): unquote(m.group(2)) for m in _FIELD.finditer(line)}


def parse_transcript(lines: Sequence[str], encoding: str = "cp1252") -> Result:
    """Turns the driver's transcript into windows, reads, exit code, failure."""
    def text(raw: bytes) -> str:
        return raw.decode(encoding, errors="replace")

    windows, dumps, reads = [], [], []
    exit_code = None
    failure = None
    reason = None
    driver_code = None
    current = None
    for line in lines:
        word = line.split(" ", 1)[0]
        f = parse_fields(line)
        if word in ("window", "dump") and not line.startswith(" "):
            current = Window(hwnd=text(f["hwnd"]), kind=text(f["kind"]), caption=text(f["caption"]),
                             visible=f["visible"] == b"1", enabled=f["enabled"] == b"1")
            if "rect" in f:
                current.rect = tuple(int(v) for v in f["rect"].split(b","))
                current.screen = tuple(int(v) for v in f["screen"].split(b","))
            (windows if word == "window" else dumps).append(current)
        elif line.startswith("  text ") and current is not None:
            current.raw_text = unquote(line[len("  text "):])
            current.text = text(current.raw_text)
        elif line.startswith("  item ") and current is not None:
            current.items.append(Item(
                id=int(f["id"]), cls=text(f["class"]), kind=text(f["kind"]), text=text(f["text"]),
                visible=f["visible"] == b"1", enabled=f["enabled"] == b"1",
                checked=int(f["checked"]) if "checked" in f else None, raw=f["text"]))
        elif word == "end":
            current = None
        elif word == "read":
            reads.append((int(f["id"], 0), text(f["text"])))
        elif word == "exit":
            exit_code = int(f["code"])
        elif word == "fail":
            failure = line
            reason = text(f.get("reason", b""))
        elif word == "driver":
            driver_code = int(f["code"])
    return Result(driver_code=driver_code if driver_code is not None else -1, exit_code=exit_code,
                  transcript=list(lines), windows=windows, dumps=dumps, reads=reads, failure=failure,
                  reason=reason)


def cmdline_quote(args: Sequence[str]) -> str:
    """Joins arguments the way the C runtime splits them again."""
    return subprocess.list2cmdline(list(args))


# ---------------------------------------------------------------- prefixes

def _wine_env(prefix: Path, extra: Optional[Dict[str, str]] = None) -> Dict[str, str]:
    env = dict(os.environ)
    env.update(WINE_ENV)
    env["WINEPREFIX"] = str(prefix)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    if extra:
        env.update(extra)
    return env


def run_to_files(cmd: Sequence[str], env: Dict[str, str], timeout: float,
                 cwd: Optional[Path] = None, watch=None) -> subprocess.CompletedProcess:
    """Runs a Wine command with its output in files, not pipes.

    Wine's services (started by the first program of a server) inherit the
    output handles and outlive the program; with pipes, waiting for their
    end would hang until the server ends. The process group is killed when
    the time is up. watch, if given, is called every 50 ms while it runs.
    """
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(list(cmd), env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=err, start_new_session=True)
        deadline = time.monotonic() + timeout
        while True:
            try:
                code = proc.wait(timeout=0.05 if watch else timeout)
                break
            except subprocess.TimeoutExpired:
                if time.monotonic() >= deadline:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
                    raise
                if watch:
                    watch()
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(list(cmd), code, out.read(), err.read())


def _regedit(prefix: Path, settings: str, env: Dict[str, str]) -> None:
    with tempfile.NamedTemporaryFile("w", suffix=".reg", delete=False, encoding="ascii") as f:
        f.write(settings)
        name = f.name
    try:
        result = run_to_files(["wine", "regedit", "/S", "Z:" + name.replace("/", "\\")], env, 120)
        if result.returncode != 0:
            raise BenchError(f"regedit failed: {result.stderr.decode(errors='replace')}")
    finally:
        os.unlink(name)


def make_template_prefix(path: Path) -> Path:
    """A new prefix with the bench's base settings, its wineserver stopped.

    Takes about 5-20 s; conftest.py makes one per session and copies it.
    """
    env = _wine_env(path)
    result = run_to_files(["wineboot", "-i"], env, 300)
    if result.returncode != 0:
        raise BenchError(f"wineboot -i failed: {result.stderr.decode(errors='replace')}")
    subprocess.run(["wineserver", "-w"], env=env, check=True, timeout=120)
    _regedit(path, BASE_SETTINGS, env)
    subprocess.run(["wineserver", "-w"], env=env, check=True, timeout=120)
    return path


def start_xvfb() -> Tuple[subprocess.Popen, str]:
    """Xvfb on a display number it picks itself (never a fixed one): the
    process and the display name, ":N"."""
    if shutil.which("Xvfb") is None:
        raise BenchError("Xvfb is not installed (see setup.sh)")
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
            raise BenchError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def make_x_prefix(template: Path, path: Path, display: str) -> "WinePrefix":
    """A copy of the template prefix on an X display, for screenshots: the
    X11 driver, one virtual desktop, the Tahoma and Marlett fonts (captions
    and their buttons); its wineserver started."""
    prefix = WinePrefix.copy_of(template, path, display)
    prefix.reg_import(X11_SETTINGS)
    subprocess.run(["wineserver", "-w"], env=prefix.env(), timeout=120)
    fonts = prefix.drive_c / "windows" / "Fonts"
    fonts.mkdir(parents=True, exist_ok=True)
    for font in Path("/usr/share/wine/fonts").glob("*.ttf"):
        if font.name == "marlett.ttf" or font.name.startswith("tahoma"):
            shutil.copy(font, fonts / font.name)
    prefix.start_server()
    return prefix


class WinePrefix:
    """One private prefix with its persistent wineserver.

    graphics "null" runs windows without any X server; "x11" needs a display
    (conftest.py's wine_x fixture starts a private Xvfb).
    """

    def __init__(self, path: Path, display: Optional[str] = None):
        self.path = Path(path)
        self.display = display
        self.runs = Path(tempfile.mkdtemp(prefix="runs-", dir=self.path.parent))
        self._run_count = 0
        self.server_running = False

    @classmethod
    def copy_of(cls, template: Path, path: Path, display: Optional[str] = None) -> "WinePrefix":
        subprocess.run(["cp", "-a", str(template), str(path)], check=True)
        prefix = cls(path, display)
        return prefix

    # -- processes

    def env(self, extra: Optional[Dict[str, str]] = None) -> Dict[str, str]:
        env = _wine_env(self.path, extra)
        if self.display:
            env["DISPLAY"] = self.display
        return env

    def start_server(self) -> None:
        subprocess.run(["wineserver", "-p"], env=self.env(), check=True, timeout=60,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.server_running = True
        # Start Wine's services now, with nothing of ours inherited.
        run_to_files(["wine", "cmd", "/c", "exit"], self.env(), 120)

    def stop_server(self) -> None:
        """Ends this prefix's wineserver and every Windows process in it."""
        subprocess.run(["wineserver", "-k"], env=self.env(), timeout=60, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env(), timeout=60, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.server_running = False

    def restart_server(self) -> None:
        """Needed after drive or graphics changes: the server caches them."""
        self.stop_server()
        self.start_server()

    def wine(self, *args: str, check: bool = True, timeout: float = 120,
             env: Optional[Dict[str, str]] = None) -> subprocess.CompletedProcess:
        """Runs `wine ARGS` in this prefix and returns the finished process."""
        result = run_to_files(["wine", *args], self.env(env), timeout)
        if check and result.returncode != 0:
            raise BenchError(f"wine {' '.join(args)} ended with {result.returncode}: "
                             f"{result.stderr.decode(errors='replace')}")
        return result

    def close(self, remove: bool = True) -> None:
        self.stop_server()
        if remove:
            shutil.rmtree(self.path, ignore_errors=True)
            shutil.rmtree(self.runs, ignore_errors=True)

    # -- registry

    def reg_add(self, key: str, name: Optional[str], value: Union[str, int],
                kind: Optional[str] = None) -> None:
        """`reg add` (single backslashes: reg does not unescape); name None = default value."""
        if kind is None:
            kind = "REG_DWORD" if isinstance(value, int) else "REG_SZ"
        args = ["reg", "add", key] + (["/ve"] if name is None else ["/v", name])
        self.wine(*args, "/t", kind, "/d", str(value), "/f")

    def reg_delete(self, key: str, name: Optional[str] = None) -> None:
        args = ["reg", "delete", key] + ([] if name is None else ["/v", name]) + ["/f"]
        self.wine(*args, check=False)

    def reg_import(self, settings: str) -> None:
        """Imports a REGEDIT4 text (many values at once, one Wine start)."""
        _regedit(self.path, settings, self.env())

    def set_version(self, version: str, exe_name: Optional[str] = None) -> None:
        """Windows version (win95, nt40, winxp, win7, ...) for one program or for all."""
        key = r"HKCU\Software\Wine" + (rf"\AppDefaults\{exe_name}" if exe_name else "")
        self.reg_add(key, "Version", version)

    def clear_version(self, exe_name: Optional[str] = None) -> None:
        key = r"HKCU\Software\Wine" + (rf"\AppDefaults\{exe_name}" if exe_name else "")
        self.reg_delete(key, "Version")

    def set_user_env(self, name: str, value: Optional[str]) -> None:
        """A variable of HKCU\\Environment (where Wine takes TMP and TEMP from)."""
        if value is None:
            self.reg_delete(r"HKCU\Environment", name)
        else:
            self.reg_add(r"HKCU\Environment", name, value, "REG_EXPAND_SZ")

    # -- drives

    def set_drive(self, letter: str, folder: Path, label: Optional[str] = None,
                  kind: Optional[str] = None, restart: bool = True) -> Path:
        """Maps a drive letter to a Unix folder, with a volume label and a kind.

        A: and B: are removable by default; kind is one of DRIVE_KINDS. The
        label is the first line of FOLDER/.windows-label. Restarts the
        wineserver unless restart is False (then call restart_server).
        """
        letter = letter.rstrip(":").lower()
        folder = Path(folder)
        folder.mkdir(parents=True, exist_ok=True)
        set_label(folder, label)
        link = self.path / "dosdevices" / f"{letter}:"
        if link.is_symlink() or link.exists():
            link.unlink()
        link.symlink_to(folder.resolve())
        if kind is not None:
            if kind not in DRIVE_KINDS:
                raise BenchError(f"unknown drive kind {kind}")
            self.reg_add(r"HKLM\Software\Wine\Drives", f"{letter}:", kind)
        if restart:
            self.restart_server()
        return folder

    def remove_drive(self, letter: str, restart: bool = True) -> None:
        letter = letter.rstrip(":").lower()
        link = self.path / "dosdevices" / f"{letter}:"
        if link.is_symlink() or link.exists():
            link.unlink()
        self.reg_delete(r"HKLM\Software\Wine\Drives", f"{letter}:")
        if restart:
            self.restart_server()

    # -- paths

    @property
    def drive_c(self) -> Path:
        return self.path / "drive_c"

    def win_path(self, unix: Union[str, Path]) -> str:
        """A Unix path as the program sees it: C:\\... inside drive_c, else Z:\\..."""
        p = Path(os.path.abspath(unix))
        try:
            rel = p.relative_to(self.drive_c.resolve())
            return "C:\\" + str(rel).replace("/", "\\") if str(rel) != "." else "C:\\"
        except ValueError:
            pass
        try:
            rel = p.relative_to(self.drive_c)
            return "C:\\" + str(rel).replace("/", "\\") if str(rel) != "." else "C:\\"
        except ValueError:
            return "Z:" + str(p).replace("/", "\\")

    def unix_path(self, win: str) -> Path:
        """A Windows path of this prefix (any mapped letter) as a Unix path."""
        m = re.match(r"^([A-Za-z]):[\\/]?(.*)$", win)
        if not m:
            raise BenchError(f"not an absolute Windows path: {win}")
        letter, rest = m.group(1).lower(), m.group(2).replace("\\", "/")
        base = (self.path / "dosdevices" / f"{letter}:").resolve()
        return base / rest if rest else base

    # -- driven runs

    def run(self, exe: Union[str, Path], args: Union[str, Sequence[str]] = "",
            script: Union[None, str, Sequence[str]] = None, *,
            cmdline: Union[None, str, bytes] = None,
            answer: Union[str, Sequence[str]] = "OK", dialog_answer: Optional[str] = None,
            version: Optional[str] = None, locale: Optional[str] = None,
            env: Optional[Dict[str, Optional[str]]] = None, tmp: Optional[str] = None,
            drives: Optional[Dict[str, object]] = None, cwd: Union[None, str, Path] = None,
            timeout: float = 60, wait_ms: int = 30000,
            allow_fail: bool = False, allow_crash: bool = False) -> Result:
        """Runs EXE under the UI driver and returns what the driver saw.

        exe: Unix path (converted with win_path) or a Windows path.
        args: the command line behind the program's name: a string is taken
          as it stands, a list is quoted like the C runtime expects.
        cmdline: the whole command line instead (str, or bytes in the ANSI
          code page), program name included.
        script: driver steps (README.md); None answers every message box with
          `answer` (a text or a list tried in order, "*" = first button) and
          every dialog with `dialog_answer` when given.
        version: Windows version for this program (AppDefaults), removed after.
        locale: e.g. "ja_JP" for ANSI/OEM code page 932 (LC_ALL of the run).
        env: changes of the program's environment (None unsets); tmp sets
          both TMP and TEMP.
        drives: {letter: folder | (folder, label) | {folder, label, kind}},
          set before the run (one server restart).
        cwd: the program's current folder (Unix or Windows path).
        A crash (exit code 5) fails the calling test unless allow_crash; a
        failed driver step does unless allow_fail.
        """
        exe_win = str(exe) if re.match(r"^[A-Za-z]:\\", str(exe)) else self.win_path(exe)
        encoding = LOCALE_CODEPAGES.get((locale or "").split(".")[0], "cp1252")
        if cmdline is None:
            tail = args if isinstance(args, str) else cmdline_quote(args)
            cmdline = f'"{exe_win}"' + (" " + tail if tail else "")
        cmd_bytes = cmdline if isinstance(cmdline, bytes) else cmdline.encode(encoding)
        if b"\n" in cmd_bytes or b"\r" in cmd_bytes:
            raise BenchError("a command line cannot hold a line break")

        changes: Dict[str, Optional[str]] = dict(env or {})
        if tmp is not None:
            changes["TMP"] = tmp
            changes["TEMP"] = tmp
        settings = [b"cmdline " + cmd_bytes]
        if cwd is not None:
            cwd_win = str(cwd) if re.match(r"^[A-Za-z]:", str(cwd)) else self.win_path(cwd)
            settings.append(b"cwd " + _script_word(cwd_win, encoding))
        for name, value in changes.items():
            if value is None:
                settings.append(b"unset " + _script_word(name, encoding))
            else:
                settings.append(b"env " + _script_word(f"{name}={value}", encoding))
        if script is None:
            steps = b""
        elif isinstance(script, str):
            steps = script.encode(encoding)
        else:
            steps = "\n".join(script).encode(encoding)

        if drives:
            for letter, drive in drives.items():
                if isinstance(drive, dict):
                    self.set_drive(letter, drive["folder"], drive.get("label"), drive.get("kind"),
                                   restart=False)
                elif isinstance(drive, tuple):
                    self.set_drive(letter, drive[0], drive[1], restart=False)
                else:
                    self.set_drive(letter, drive, restart=False)
            self.restart_server()

        exe_name = re.split(r"[\\/]", exe_win)[-1]
        if version is not None:
            self.set_version(version, exe_name)
        try:
            return self._drive(b"\n".join(settings) + b"\n" + steps + b"\n", answer, dialog_answer,
                               locale, encoding, timeout, wait_ms, allow_fail, allow_crash)
        finally:
            if version is not None:
                self.clear_version(exe_name)

    def _drive(self, script: bytes, answer, dialog_answer, locale, encoding, timeout, wait_ms,
               allow_fail, allow_crash) -> Result:
        if not DRIVER.exists():
            raise BenchError(f"{DRIVER} is missing: run ./build.sh")
        self._run_count += 1
        folder = self.runs / f"run{self._run_count:03d}"
        folder.mkdir()
        script_path = folder / "script.txt"
        transcript_path = folder / "transcript.txt"
        script_path.write_bytes(script)
        answers = [answer] if isinstance(answer, str) else list(answer)
        cmd = ["wine", str(DRIVER), "-f", self.win_path(script_path),
               "-o", self.win_path(transcript_path), "-t", str(wait_ms),
               "--total", str(int(timeout * 900))]
        for a in answers:
            cmd += ["--answer", a]
        if dialog_answer:
            cmd += ["--dialog-answer", dialog_answer]
        extra = {"LC_ALL": locale} if locale else None
        shots = _ShotTaker(self, transcript_path)
        try:
            # The driver's own time-outs should end it first; else the whole
            # process group (the driver and the program it started) is killed.
            proc = run_to_files(cmd, self.env(extra), timeout, watch=shots.watch)
        except subprocess.TimeoutExpired:
            lines = _read_lines(transcript_path)
            raise BenchError(f"the driven run did not end within {timeout} s:\n" + "\n".join(lines))
        lines = _read_lines(transcript_path)
        result = parse_transcript(lines, encoding)
        result.stdout = proc.stdout.decode("utf-8", errors="replace")
        result.stderr = proc.stderr.decode("utf-8", errors="replace")
        result.driver_code = proc.returncode
        result.shots = shots.taken
        if result.crashed and not allow_crash:
            raise BenchError("the program crashed (exit code 5):\n" + result.text())
        if result.driver_code != 0 and not allow_fail:
            raise BenchError(f"the driver failed ({result.failure or 'code ' + str(result.driver_code)})"
                             f":\n{result.text()}\n{result.stderr}")
        return result

    # -- screenshots

    def screenshot(self, path: Union[str, Path]) -> Path:
        """The whole X screen as a PNG (only in the Xvfb-backed prefix)."""
        if not self.display:
            raise BenchError("screenshots need the wine_x fixture (an Xvfb display)")
        subprocess.run(["import", "-display", self.display, "-window", "root", str(path)],
                       check=True, timeout=60, capture_output=True)
        return Path(path)


class _ShotTaker:
    """Answers the driver's "shot NAME" steps while it runs: takes the
    screenshot (NAME.png beside the transcript) and lets the driver go on."""

    def __init__(self, prefix: "WinePrefix", transcript: Path):
        self.prefix = prefix
        self.transcript = transcript
        self.taken: Dict[str, Path] = {}
        self.seen = 0

    def watch(self) -> None:
        if not self.transcript.exists():
            return
        # Only whole lines: the driver may be in the middle of one.
        lines = self.transcript.read_bytes().decode("ascii", errors="replace").split("\n")[:-1]
        for line in lines[self.seen:]:
            if line.startswith("shot "):
                name = parse_fields(line.rstrip("\r"))["name"].decode("latin-1")
                png = self.transcript.parent / f"{name}.png"
                if self.prefix.display:
                    self.prefix.screenshot(png)
                    self.taken[name] = png
                Path(f"{self.transcript}.{name}.done").touch()
        self.seen = len(lines)


def _script_word(text: str, encoding: str) -> bytes:
    """One quoted word of a driver script."""
    out = bytearray(b'"')
    for b in text.encode(encoding):
        if b in (0x22, 0x5C):
            out += b"\\" + bytes([b])
        elif b < 0x20:
            out += b"\\x%02X" % b
        else:
            out.append(b)
    return bytes(out + b'"')


def script_text(text: str) -> str:
    """A text quoted for a driver script step, e.g. f"expect text={script_text(t)}"."""
    out = '"'
    for c in text:
        if c in '"\\':
            out += "\\" + c
        elif c == "\n":
            out += "\\n"
        elif c == "\r":
            out += "\\r"
        elif c == "\t":
            out += "\\t"
        elif ord(c) < 0x20:
            out += "\\x%02X" % ord(c)
        else:
            out += c
    return out + '"'


def _read_lines(path: Path) -> List[str]:
    if not path.exists():
        return []
    return path.read_bytes().decode("ascii", errors="replace").splitlines()


def set_label(folder: Path, label: Optional[str]) -> None:
    """Writes (or with None removes) a folder's volume label file."""
    label_file = Path(folder) / ".windows-label"
    if label is None:
        if label_file.exists():
            label_file.unlink()
    else:
        label_file.write_bytes(label.encode("cp1252") + b"\n")


# ---------------------------------------------------------------- fixtures

FileEntry = Union[bytes, str, None, Tuple[Union[bytes, str, None], float]]


def write_tree(folder: Union[str, Path], files: Dict[str, FileEntry]) -> List[str]:
    """Writes files below folder and returns their names in the given order.

    files maps a name ("a/b.txt") to bytes or str (written as UTF-8), None or
    a name ending in "/" for a folder, or (content, mtime) to set the time.
    """
    folder = Path(folder)
    names = []
    for name, content in files.items():
        mtime = None
        if isinstance(content, tuple):
            content, mtime = content
        path = folder / name
        if content is None or name.endswith("/"):
            path.mkdir(parents=True, exist_ok=True)
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(content.encode("utf-8") if isinstance(content, str) else content)
        if mtime is not None:
            os.utime(path, (mtime, mtime))
        names.append(name.rstrip("/") if name.endswith("/") else name)
    return names


def zip_python(zip_path: Union[str, Path], files: Union[Dict[str, FileEntry], Sequence],
               compression: int = zipfile.ZIP_DEFLATED, compresslevel: Optional[int] = None,
               date_time: Tuple[int, int, int, int, int, int] = (2020, 1, 2, 3, 4, 6),
               comment: bytes = b"") -> Path:
    """A ZIP written by Python's zipfile.

    files is a dict name -> bytes/str (a name ending in "/" is a folder
    entry), or a list of (name or ZipInfo, bytes) for full control.
    """
    zip_path = Path(zip_path)
    with zipfile.ZipFile(zip_path, "w", compression=compression, compresslevel=compresslevel) as z:
        entries = files.items() if isinstance(files, dict) else files
        for name, data in entries:
            if isinstance(name, zipfile.ZipInfo):
                z.writestr(name, data)
                continue
            if isinstance(data, tuple):
                data = data[0]
            info = zipfile.ZipInfo(name, date_time=date_time)
            info.compress_type = zipfile.ZIP_STORED if name.endswith("/") else compression
            if name.endswith("/"):
                info.external_attr = 0o40755 << 16 | 0x10
            z.writestr(info, b"" if data is None else data)
        z.comment = comment
    return zip_path


def _tool_zip(tool: List[str], zip_path: Path, files: Dict[str, FileEntry]) -> Path:
    zip_path = Path(zip_path).resolve()
    if zip_path.exists():
        zip_path.unlink()
    with tempfile.TemporaryDirectory(prefix="zipsrc-") as src:
        names = write_tree(src, files)
        result = subprocess.run(tool + [str(zip_path)] + names, cwd=src, capture_output=True,
                                timeout=120)
        if result.returncode != 0:
            raise BenchError(f"{' '.join(tool)} failed: {result.stdout.decode(errors='replace')}"
                             f"{result.stderr.decode(errors='replace')}")
    return zip_path


def zip_debian(zip_path: Union[str, Path], files: Dict[str, FileEntry], *flags: str) -> Path:
    """A ZIP written by Debian's zip (Info-ZIP) with the given flags.

    E.g. zip_debian(p, files, "-0") stores, "-9" deflates hard, "-e", "-P",
    "pw" encrypts; members in the order of files. -X keeps extra fields out
    unless a flag asks otherwise.
    """
    return _tool_zip(["zip", "-q", "-X", *flags], zip_path, files)


def zip_7z(zip_path: Union[str, Path], files: Dict[str, FileEntry], *flags: str) -> Path:
    """A ZIP written by 7z with the given flags (e.g. "-mx=9", "-mm=Copy", "-pPW")."""
    return _tool_zip(["7z", "a", "-tzip", "-bd", "-y", *flags], zip_path, files)


def write_bytes(path: Union[str, Path], data: bytes) -> Path:
    """A hand-made fixture: exactly these bytes."""
    path = Path(path)
    path.write_bytes(data)
    return path


def make_sfx(zip_path: Union[str, Path], out_path: Union[str, Path], *options: str,
             stub: Union[str, Path] = STUB, check: bool = True) -> subprocess.CompletedProcess:
    """Runs the builder: tsfx-build [options] STUB ZIP OUT.

    With check (the default) a refusal fails the test; with check=False the
    finished process is returned for tests of the builder's refusals.
    """
    for needed in (BUILDER, Path(stub)):
        if not needed.exists():
            raise BenchError(f"{needed} is missing: run ./build.sh")
    result = subprocess.run([str(BUILDER), *options, str(stub), str(zip_path), str(out_path)],
                            capture_output=True, timeout=120)
    if check and result.returncode != 0:
        raise BenchError(f"tsfx-build {' '.join(options)} refused: "
                         f"{result.stderr.decode(errors='replace')}")
    return result
