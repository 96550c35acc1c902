#!/usr/bin/python3
"""The resource build step: turns the plain sources of this folder into the
compressed streams that the stub carries.

  messages.txt         the 52 texts of the message table, in index order
  main_dialog.dlg      the main dialog template, entry 52 of the table
  password_dialog.dlg  the password dialog template, a stream of its own

It writes builtin_streams.cpp (the stored message table: 53 two-byte offsets,
a two-byte zero and the raw Deflate stream; the password template's raw Deflate stream)
and builtin_streams.h (the arrays and their lengths as build constants). The
step fails, and writes nothing, when a limit of the stub's loader is broken.

Usage: make_resources.py [--sources DIR] --out DIR
"""
import argparse
import os
import re
import struct
import sys
import zlib

TEXT_COUNT = 52
ENTRY_COUNT = TEXT_COUNT + 1  # the texts and the main dialog template
# LoadMessageTable inflates into 5,619 bytes, of which the last two are
# guard bytes; main copies 1,024 bytes from the start of the template.
TABLE_LIMIT = 5617
TABLE_BUFFER = 5619
TEMPLATE_COPY = 1024
# AskPassword inflates its template into a 600-byte block.
PASSWORD_LIMIT = 600
# Behind each template: 8 zero bytes.
TEMPLATE_TAIL = 8
# The stub must hold no complete ZIP record signature.
SIGNATURES = [b"PK\x03\x04", b"PK\x01\x02", b"PK\x05\x06", b"PK\x30\x30", b"PK\x07\x08"]

CLASS_ORDINALS = {"button": 0x80, "edit": 0x81, "static": 0x82}


class BuildError(Exception):
    pass


def unescape(text, where):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            if i + 1 >= len(text) or text[i + 1] not in 'n\\"':
                raise BuildError(f"{where}: unknown escape in {text!r}")
            out.append({"n": "\n", "\\": "\\", '"': '"'}[text[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_texts(path):
    texts = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            m = re.fullmatch(r"(\d+):(?: (.*))?", line)
            if not m:
                raise BuildError(f"{path}:{number}: expected 'NN: text'")
            index = int(m.group(1))
            if index != len(texts):
                raise BuildError(f"{path}:{number}: entry {index} out of order")
            texts[index] = unescape(m.group(2) or "", f"{path}:{number}")
    if len(texts) != TEXT_COUNT:
        raise BuildError(f"{path}: {len(texts)} texts, expected {TEXT_COUNT}")
    return [texts[i] for i in range(TEXT_COUNT)]


def encode_oem(text, where):
    try:
        data = text.encode("cp437")
    except UnicodeEncodeError as e:
        raise BuildError(f"{where}: not in the OEM code page 437: {e}")
    if b"\0" in data:
        raise BuildError(f"{where}: a text holds a NUL")
    return data


FIELD = re.compile(r'(\w+)=((?:[^\s"]|"(?:[^"\\]|\\.)*")+)')


def parse_fields(rest, where):
    fields = {}
    pos = 0
    for m in FIELD.finditer(rest):
        if rest[pos:m.start()].strip():
            raise BuildError(f"{where}: cannot read {rest[pos:m.start()]!r}")
        fields[m.group(1)] = m.group(2)
        pos = m.end()
    if rest[pos:].strip():
        raise BuildError(f"{where}: cannot read {rest[pos:]!r}")
    return fields


def string_value(value, where):
    if not (len(value) >= 2 and value[0] == '"' and value[-1] == '"'):
        raise BuildError(f"{where}: expected a quoted string, got {value}")
    return unescape(value[1:-1], where)


def pair(value, where):
    parts = value.split(",")
    if len(parts) != 2:
        raise BuildError(f"{where}: expected two numbers, got {value}")
    return int(parts[0], 0), int(parts[1], 0)


def read_template(path):
    """Returns (dialog fields, [item fields]) of a template source."""
    dialog = None
    items = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            where = f"{path}:{number}"
            kind, _, rest = line.partition(" ")
            fields = parse_fields(rest, where)
            if kind == "dialog":
                if dialog is not None or items:
                    raise BuildError(f"{where}: one dialog line, first")
                font = fields["font"]
                size, _, face = font.partition(",")
                dialog = {
                    "style": int(fields["style"], 0),
                    "exstyle": int(fields["exstyle"], 0),
                    "pos": pair(fields["pos"], where),
                    "size": pair(fields["size"], where),
                    "caption": string_value(fields["caption"], where),
                    "points": int(size, 0),
                    "face": string_value(face, where),
                }
            elif kind == "item":
                if dialog is None:
                    raise BuildError(f"{where}: item before the dialog line")
                klass = fields["class"]
                items.append({
                    "id": int(fields["id"], 0),
                    "class": string_value(klass, where) if klass.startswith('"')
                    else CLASS_ORDINALS[klass],
                    "style": int(fields["style"], 0),
                    "exstyle": int(fields.get("exstyle", "0"), 0),
                    "pos": pair(fields["pos"], where),
                    "size": pair(fields["size"], where),
                    "text": string_value(fields["text"], where),
                })
            else:
                raise BuildError(f"{where}: unknown line kind {kind!r}")
    if dialog is None:
        raise BuildError(f"{path}: no dialog line")
    return dialog, items


def utf16z(text):
    return text.encode("utf-16-le") + b"\0\0"


def align4(data):
    return data + b"\0" * (-len(data) % 4)


def template_bytes(dialog, items):
    """A DLGTEMPLATE with DS_SETFONT and its DLGITEMTEMPLATE items, each item
    on a four-byte boundary counted from the template's start, then the
    8 zero bytes of the tail."""
    out = struct.pack("<IIHhhhh", dialog["style"], dialog["exstyle"], len(items),
                      *dialog["pos"], *dialog["size"])
    out += b"\0\0"  # no menu
    out += b"\0\0"  # the standard dialog class
    out += utf16z(dialog["caption"])
    out += struct.pack("<H", dialog["points"]) + utf16z(dialog["face"])
    for item in items:
        out = align4(out)
        out += struct.pack("<IIhhhhH", item["style"], item["exstyle"], *item["pos"],
                           *item["size"], item["id"])
        klass = item["class"]
        out += struct.pack("<HH", 0xFFFF, klass) if isinstance(klass, int) else utf16z(klass)
        out += utf16z(item["text"])
        out += b"\0\0"  # no creation data
    return out + b"\0" * TEMPLATE_TAIL


def raw_deflate(data):
    encoder = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
    return encoder.compress(data) + encoder.flush()


def check_no_signature(name, data):
    for signature in SIGNATURES:
        if signature in data:
            raise BuildError(f"{name} holds the ZIP signature {signature.hex()}")


def build(sources):
    texts = read_texts(os.path.join(sources, "messages.txt"))
    main_template = template_bytes(*read_template(os.path.join(sources, "main_dialog.dlg")))
    password_template = template_bytes(*read_template(os.path.join(sources, "password_dialog.dlg")))

    table = b""
    offsets = []
    for index, text in enumerate(texts):
        offsets.append(len(table))
        table += encode_oem(text, f"text {index}") + b"\0"
    offsets.append(len(table))
    table += main_template

    if len(table) > TABLE_LIMIT:
        raise BuildError(f"the message table inflates to {len(table)} bytes, above {TABLE_LIMIT}")
    if offsets[TEXT_COUNT] + TEMPLATE_COPY > TABLE_BUFFER:
        raise BuildError(f"entry {TEXT_COUNT} at {offsets[TEXT_COUNT]}: its {TEMPLATE_COPY}-byte "
                         f"copy passes the {TABLE_BUFFER}-byte table")
    # The table is far below 64 KiB: its offsets are stored in 16 bits.
    if len(table) > 0xFFFF:
        raise BuildError(f"the message table inflates to {len(table)} bytes: 16-bit offsets do not reach")
    if len(password_template) > PASSWORD_LIMIT:
        raise BuildError(f"the password template is {len(password_template)} bytes, "
                         f"above {PASSWORD_LIMIT}")

    stream = raw_deflate(table)
    stored = struct.pack(f"<{ENTRY_COUNT}H", *offsets) + struct.pack("<H", 0) + stream
    password_stream = raw_deflate(password_template)
    check_no_signature("the stored message table", stored)
    check_no_signature("the password template stream", password_stream)
    return {
        "stored": stored,
        "stream_start": ENTRY_COUNT * 2 + 2,
        "stream_length": len(stream),
        "table_length": len(table),
        "template_offset": offsets[TEXT_COUNT],
        "password_stream": password_stream,
        "password_length": len(password_template),
    }


def c_array(data):
    lines = []
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join(f"0x{b:02x}" for b in data[i:i + 16]) + ",")
    return "\n".join(lines)


HEADER = """\
// Generated by resources/make_resources.py from the texts and dialog sources
// of resources/; do not edit.
#pragma once
#include "engine/types.h"

// The stored message table: 53 little-endian 16-bit offsets, a 16-bit zero,
// the raw Deflate stream.
extern const uint8 MessageTableStored[];
const uint32 MessageTableStreamStart = {stream_start};
const uint32 MessageTableStreamLength = {stream_length};
// What the stream inflates to, and where in it the main dialog template starts.
const uint32 MessageTableInflatedLength = {table_length};
const uint32 MainDialogTemplateOffset = {template_offset};

// The password dialog template as a raw Deflate stream of its own.
extern const uint8 PasswordTemplateStream[];
const uint32 PasswordTemplateStreamLength = {password_stream_length};
const uint32 PasswordTemplateLength = {password_length};
"""

SOURCE = """\
// Generated by resources/make_resources.py; do not edit.
#include "builtin_streams.h"

const uint8 MessageTableStored[{stored_length}] = {{
{stored}
}};

const uint8 PasswordTemplateStream[{password_stream_length}] = {{
{password_stream}
}};
"""


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sources", default=os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    try:
        result = build(args.sources)
    except (BuildError, KeyError, ValueError, OSError) as e:
        print(f"make_resources: {e}", file=sys.stderr)
        return 1
    os.makedirs(args.out, exist_ok=True)
    values = dict(result, password_stream_length=len(result["password_stream"]),
                  stored_length=len(result["stored"]))
    write_if_changed(os.path.join(args.out, "builtin_streams.h"), HEADER.format(**values))
    values.update(stored=c_array(result["stored"]),
                  password_stream=c_array(result["password_stream"]))
    write_if_changed(os.path.join(args.out, "builtin_streams.cpp"), SOURCE.format(**values))
    return 0


if __name__ == "__main__":
    sys.exit(main())
