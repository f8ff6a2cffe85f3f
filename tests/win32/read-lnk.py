#!/usr/bin/env python3
"""Reads a Windows shortcut (.lnk, [MS-SHLLINK]) back: prints its target, arguments, working
folder, description and icon, one "name: value" a line, as Explorer's Properties shows them."""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS, \
    HAS_ICON_LOCATION, IS_UNICODE = (1 << bit for bit in range(8))


def utf16_string(data, at):
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")


def main(path):
    data = open(path, "rb").read()
    if data[:4] != b"\x4c\x00\x00\x00":
        sys.exit(f"read-lnk: {path} is no shortcut")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    at = 0x4C
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    if flags & HAS_LINK_INFO:
        size, header = struct.unpack_from("<II", data, at)
        base_offset = struct.unpack_from("<I", data, at + 16)[0]
        if header >= 0x24:
            target = utf16_string(data, at + struct.unpack_from("<I", data, at + 28)[0])
        else:
            target = data[at + base_offset:data.index(b"\0", at + base_offset)].decode("latin-1")
        print(f"target: {target}")
        at += size
    for flag, name in ((HAS_NAME, "description"), (HAS_RELATIVE_PATH, "relative path"),
                       (HAS_WORKING_DIR, "working folder"), (HAS_ARGUMENTS, "arguments"),
                       (HAS_ICON_LOCATION, "icon")):
        if flags & flag:
            count = struct.unpack_from("<H", data, at)[0]
            width = 2 if flags & IS_UNICODE else 1
            raw = data[at + 2:at + 2 + count * width]
            print(f"{name}: {raw.decode('utf-16-le' if width == 2 else 'latin-1').rstrip(chr(0))}")
            at += 2 + count * width


if __name__ == "__main__":
    main(sys.argv[1])
