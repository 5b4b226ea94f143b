"""The pack the generator modules write into, and the small encoders they share.

Everything here uses the Python 3 standard library only, and every encoder writes the
same bytes for the same input on every machine (no time stamps, sorted where order is free).
"""
import json
import os
import struct
import zlib
from xml.sax.saxutils import escape


def png_bytes(width, height, pixel):
    """An 8-bit RGBA PNG; pixel(x, y) gives (r, g, b, a) with y = 0 at the top."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(pixel(x, y)))
    return png_from_rows(width, height, bytes(rows))


def png_from_rows(width, height, raw):
    """raw: height rows, each a filter byte (0) and width RGBA pixels."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def solid(colour):
    """A pixel function of one colour: (r, g, b) or (r, g, b, a)."""
    rgba = tuple(colour) + ((255,) if len(colour) == 3 else ())
    return lambda x, y: rgba


def json_bytes(value):
    """Compact, key order as given (layouts are read in document order), UTF-8."""
    return (json.dumps(value, ensure_ascii=False, indent=1) + "\n").encode("utf-8")


def plist_bytes(value):
    """An XML property list of dicts (keys as given), lists, strings, ints, floats and bools."""
    def node(v, depth):
        pad = "\t" * depth
        if isinstance(v, bool):
            return pad + ("<true/>" if v else "<false/>")
        if isinstance(v, int):
            return pad + "<integer>%d</integer>" % v
        if isinstance(v, float):
            return pad + "<real>%s</real>" % repr(v)
        if isinstance(v, str):
            return pad + "<string>%s</string>" % escape(v)
        if isinstance(v, dict):
            inner = []
            for k, item in v.items():
                inner.append(pad + "\t<key>%s</key>" % escape(str(k)))
                inner.append(node(item, depth + 1))
            return "\n".join([pad + "<dict>"] + inner + [pad + "</dict>"])
        if isinstance(v, (list, tuple)):
            return "\n".join([pad + "<array>"] + [node(i, depth + 1) for i in v] + [pad + "</array>"])
        raise TypeError("plist: cannot write %r" % (v,))
    head = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n')
    return (head + node(value, 0) + "\n</plist>\n").encode("utf-8")


class Pack:
    """Writes (or, in check mode, compares) files under the assets folder."""

    def __init__(self, root, check):
        self.root = root
        self.check = check
        self.owner = None
        self.written = {}
        self.bad = 0

    def write(self, path, data):
        if path in self.written:
            raise SystemExit("gen-assets: %s written by both %s and %s" % (path, self.written[path], self.owner))
        self.written[path] = self.owner
        target = os.path.join(self.root, path)
        if self.check:
            try:
                with open(target, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                print("stale or missing: assets/%s (tools/assets/%s.py)" % (path, self.owner))
                self.bad += 1
            return
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)

    def text(self, path, text):
        self.write(path, text.encode("utf-8"))

    def json(self, path, value):
        self.write(path, json_bytes(value))

    def plist(self, path, value):
        self.write(path, plist_bytes(value))

    def png(self, path, width, height, pixel):
        """pixel: a function (x, y) -> (r, g, b, a), or one colour tuple."""
        if not callable(pixel):
            pixel = solid(pixel)
        self.write(path, png_bytes(width, height, pixel))

    def finish(self):
        if not self.check:
            print("gen-assets: %d files" % len(self.written))
        return 1 if self.bad else 0
