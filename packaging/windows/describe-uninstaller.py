#!/usr/bin/python3
"""Gives the uninstaller that makensis has just written its own description.

makensis gives the uninstaller the setup's version details, whose
FileDescription names the setup; the uninstaller's replaces it in place, in
the version resource's UTF-16 text, so it must be of the same length.

    describe-uninstaller.py UNINSTALLER.exe DESCRIPTIONS.txt

DESCRIPTIONS.txt (UTF-8) holds the setup's description on its first line and
the uninstaller's on its second.
"""
import sys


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
        data = f.read()
    found = data.count(old)
    if found != 1:
        sys.exit(f"{uninstaller}: the setup's description found {found} times, not once")
    with open(uninstaller, "wb") as f:
        f.write(data.replace(old, new))
    return 0


if __name__ == "__main__":
    sys.exit(main())
