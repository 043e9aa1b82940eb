#!/usr/bin/python3
"""Reads back what Explorer shows of a Windows program: its icon (every size
in the icon group, the large one a 256-pixel PNG) and its version details
(product, version, description, company, copyright). The version texts are
the product's version as given; the numeric versions its four numbers (1.02
is 1.2.0.0). A program given as FILE=DESCRIPTION must describe itself so
(the uninstaller must not call itself the setup). Exits 1 naming what is
wrong.

    /usr/bin/python3 scripts/win64-resources-check.py 1.02 velmora.exe velmora-cli.exe \
        setup.exe="Velmora … 安装程序" uninstall.exe="Velmora … 卸载程序"
"""
import struct
import sys

import pefile  # Debian: python3-pefile

RT_ICON = 3
RT_GROUP_ICON = 14
SIDES = {16, 24, 32, 48, 256}


def resources(pe, kind):
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for entry in root.entries if root else []:
        if entry.id == kind:
            for name in entry.directory.entries:
                for language in name.directory.entries:
                    yield name.id, pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)


def icon_problems(pe):
    groups = list(resources(pe, RT_GROUP_ICON))
    if not groups:
        return ["no icon"], []
    icons = dict(resources(pe, RT_ICON))
    # The first group is the one Explorer shows.
    data = groups[0][1]
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    sides = []
    problems = []
    for i in range(count):
        width, _, _, _, _, _, _, icon_id = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
        side = width or 256
        sides.append(side)
        image = icons.get(icon_id)
        if image is None:
            problems.append(f"the {side}-pixel icon is missing")
        elif side == 256 and not image.startswith(b"\x89PNG"):
            problems.append("the 256-pixel icon is no PNG")
    if kind != 1:
        problems.append("the icon group is no icon")
    missing = SIDES - set(sides)
    if missing:
        problems.append(f"no icon at {sorted(missing)} pixels")
    return problems, sorted(sides)


def version_problems(pe, version, description):
    strings = {}
    for info in getattr(pe, "FileInfo", [[]])[0]:
        for table in getattr(info, "StringTable", []):
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    problems = []
    if strings.get("ProductName") != "Velmora":
        problems.append(f"ProductName is {strings.get('ProductName')!r}")
    for key in ("ProductVersion", "FileVersion"):
        if strings.get(key) != version:
            problems.append(f"{key} is {strings.get(key)!r}, not {version}")
    for key in ("FileDescription", "CompanyName"):
        if not strings.get(key):
            problems.append(f"no {key}")
    if description is not None and strings.get("FileDescription") != description:
        problems.append(f"FileDescription is {strings.get('FileDescription')!r}, not {description!r}")
    company = strings.get("CompanyName", "")
    copyright_text = strings.get("LegalCopyright", "")
    if not copyright_text.startswith("Copyright © ") or not company or company not in copyright_text:
        problems.append(f"LegalCopyright is {copyright_text!r}, not a copyright of {company!r}")
    fixed = getattr(pe, "VS_FIXEDFILEINFO", None)
    parts = [int(p) for p in version.split(".")] + [0, 0, 0]
    expected = (parts[0] << 16 | parts[1], parts[2] << 16 | parts[3])
    if not fixed or (fixed[0].FileVersionMS, fixed[0].FileVersionLS) != expected:
        problems.append("the numeric file version differs")
    if not fixed or (fixed[0].ProductVersionMS, fixed[0].ProductVersionLS) != expected:
        problems.append("the numeric product version differs")
    return problems, strings


def main():
    version, programs = sys.argv[1], sys.argv[2:]
    failed = False
    for argument in programs:
        program, given, description = argument.partition("=")
        pe = pefile.PE(program)
        icon, sides = icon_problems(pe)
        version_info, strings = version_problems(pe, version, description if given else None)
        name = program.rsplit("/", 1)[-1]
        for problem in icon + version_info:
            print(f"{name}: {problem}")
            failed = True
        if not icon and not version_info:
            print(
                f"{name}: icon {sides}, {strings['ProductName']} {strings['ProductVersion']},"
                f" \"{strings['FileDescription']}\", {strings['LegalCopyright']}"
            )
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
