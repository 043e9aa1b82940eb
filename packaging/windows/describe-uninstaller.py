#!/usr/bin/python3
"""Gives the uninstaller that makensis has just written its own description.

makensis gives the uninstaller the setup's version details, whose
FileDescription names the setup; the uninstaller's replaces it in place, in
the version resource's UTF-16 text, so it must be of the same length. The
uninstaller checks its own integrity at start (a CRC32 of everything from
byte 512 up to the checksum that ends its data): the checksum is made anew,
or it would refuse to run as a damaged download.

    describe-uninstaller.py UNINSTALLER.exe DESCRIPTIONS.txt

DESCRIPTIONS.txt (UTF-8) holds the setup's description on its first line and
the uninstaller's on its second.
"""
import struct
import sys
import zlib

# The installer's first header: flags, this signature, then the lengths of
# its header and of all its data (the checksum included). It starts at a
# multiple of 512 bytes.
SIGNATURE = struct.pack("<I", 0xDEADBEEF) + b"NullsoftInst"
NO_CRC = 4


def first_header(data):
    at = data.find(SIGNATURE)
    while at >= 0 and (at - 4) % 512:
        at = data.find(SIGNATURE, at + 1)
    if at < 0:
        return None
    return at - 4


def main():
    uninstaller, descriptions = sys.argv[1], sys.argv[2]
    with open(descriptions, encoding="utf-8") as f:
        setup_text, own_text = f.read().splitlines()[:2]
    # Each a whole value: the text and its closing NUL.
    old = setup_text.encode("utf-16-le") + b"\0\0"
    new = own_text.encode("utf-16-le") + b"\0\0"
    if len(old) != len(new):
        sys.exit(f"{descriptions}: the two descriptions differ in length")
    with open(uninstaller, "rb") as f:
        data = bytearray(f.read())
    found = data.count(old)
    if found != 1:
        sys.exit(f"{uninstaller}: the setup's description found {found} times, not once")
    at = data.find(old)
    data[at : at + len(new)] = new

    header = first_header(data)
    if header is None or header < 512:
        sys.exit(f"{uninstaller}: no installer header")
    flags, length = struct.unpack_from("<I", data, header)[0], struct.unpack_from("<I", data, header + 24)[0]
    if not flags & NO_CRC:
        end = header + length - 4
        if end > len(data) - 4:
            sys.exit(f"{uninstaller}: its data is shorter than its header says")
        struct.pack_into("<I", data, end, zlib.crc32(data[512:end]))

    with open(uninstaller, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
