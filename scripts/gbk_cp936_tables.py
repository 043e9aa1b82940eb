#!/usr/bin/env python3
"""Regenerate the two GBK tables derived from code page 936 itself.

    python3 scripts/gbk_cp936_tables.py

Code page 936 as Windows has it is read from Wine (wine64, which builds it
from its own NLS table): a small program, cross-compiled with MinGW-w64,
prints what MultiByteToWideChar makes of every two-byte code and what
WideCharToMultiByte makes of every character of the basic plane. glibc's
CP936 converter is read through iconv in this process. The script then
writes

  model/gbk_private_use.h          the codes code page 936 maps to
                                   private-use characters and glibc does not
                                   know, as runs (the correction the iconv
                                   build applies);
  tests/model/gbk_cp936_reference.h one digest per lead byte of what code
                                   page 936 decodes (the truth the codec
                                   test holds both builds to).

It stops without writing anything when the two converters differ in any
other way than the one the correction covers.
"""
import ctypes
import ctypes.util
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
WINE = shutil.which("wine64") or "/usr/lib/wine/wine64"
MINGW = "x86_64-w64-mingw32-gcc"

DUMPER = r"""
#include <windows.h>
#include <stdio.h>

/* D <code> <units...> for every two-byte code, S <byte> <units...> for
   every byte from 0x80, E <unit> <bytes...> for every character of the
   basic plane that converts without a default character. */
int main(void)
{
    WCHAR wide[4];
    char narrow[8];
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const char in[2] = { (char)lead, (char)trail };
            const int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, in, 2, wide, 4);
            printf("D %02X%02X", lead, trail);
            for (int i = 0; i < n; ++i)
                printf(" %04X", wide[i]);
            printf("\n");
        }
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const char in[1] = { (char)byte };
        const int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, in, 1, wide, 4);
        printf("S %02X", byte);
        for (int i = 0; i < n; ++i)
            printf(" %04X", wide[i]);
        printf("\n");
    }
    for (int unit = 0x80; unit <= 0xFFFF; ++unit) {
        if (unit >= 0xD800 && unit <= 0xDFFF)
            continue;
        const WCHAR in[1] = { (WCHAR)unit };
        BOOL usedDefault = FALSE;
        const int n = WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, in, 1, narrow, 8, NULL, &usedDefault);
        if (n <= 0 || usedDefault)
            continue;
        printf("E %04X", unit);
        for (int i = 0; i < n; ++i)
            printf(" %02X", (unsigned char)narrow[i]);
        printf("\n");
    }
    return 0;
}
"""


def two_byte_codes():
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            if trail != 0x7F:
                yield lead, trail


def windows_tables(work):
    source = work / "dump.c"
    program = work / "dump.exe"
    source.write_text(DUMPER)
    subprocess.run([MINGW, "-O2", "-o", str(program), str(source)], check=True)
    env = dict(os.environ, WINEDEBUG="-all", WINEPREFIX=str(work / "prefix"))
    out = subprocess.run([WINE, str(program)], check=True, env=env, capture_output=True, text=True).stdout
    decode, single, encode = {}, {}, {}
    for line in out.splitlines():
        kind, key, *rest = line.split()
        if kind == "D":
            decode[int(key, 16)] = tuple(int(u, 16) for u in rest)
        elif kind == "S":
            single[int(key, 16)] = tuple(int(u, 16) for u in rest)
        else:
            encode[int(key, 16)] = bytes(int(b, 16) for b in rest)
    if len(decode) != 23940:
        sys.exit(f"the Windows program printed {len(decode)} two-byte codes, not 23940")
    return decode, single, encode


class Iconv:
    def __init__(self, to, source):
        self.libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.libc.iconv_open.restype = ctypes.c_void_p
        self.libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.libc.iconv.restype = ctypes.c_size_t
        self.libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.c_void_p] * 4
        self.handle = self.libc.iconv_open(to.encode(), source.encode())
        if self.handle in (None, ctypes.c_void_p(-1).value):
            sys.exit(f"iconv cannot convert from {source} to {to}")

    def convert(self, data):
        """The converted bytes, or None for anything rejected or replaced."""
        self.libc.iconv(self.handle, None, None, None, None)
        inbuf = ctypes.create_string_buffer(data, len(data))
        outbuf = ctypes.create_string_buffer(32)
        inptr = ctypes.c_char_p(ctypes.addressof(inbuf))
        outptr = ctypes.c_char_p(ctypes.addressof(outbuf))
        inleft = ctypes.c_size_t(len(data))
        outleft = ctypes.c_size_t(32)
        result = self.libc.iconv(self.handle, ctypes.byref(inptr), ctypes.byref(inleft),
                                 ctypes.byref(outptr), ctypes.byref(outleft))
        if result != 0 or inleft.value:
            return None
        return outbuf.raw[: 32 - outleft.value]


def utf16_units(data):
    return tuple(int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2))


def glibc_tables():
    decoder = Iconv("UTF-16LE", "CP936")
    encoder = Iconv("CP936", "UTF-16LE")
    decode = {}
    for lead, trail in two_byte_codes():
        out = decoder.convert(bytes([lead, trail]))
        decode[lead << 8 | trail] = utf16_units(out) if out else ()
    single = {}
    for byte in range(0x80, 0x100):
        out = decoder.convert(bytes([byte]))
        single[byte] = utf16_units(out) if out else ()
    encode = {}
    for unit in range(0x80, 0x10000):
        if 0xD800 <= unit <= 0xDFFF:
            continue
        out = encoder.convert(unit.to_bytes(2, "little"))
        if out:
            encode[unit] = out
    return decode, single, encode


def is_private_use(unit):
    return 0xE000 <= unit <= 0xF8FF


def trail_index(trail):
    return trail - 0x40 - (trail > 0x7F)


def runs_of(missing):
    """Runs of codes under one lead byte whose characters follow each other."""
    runs = []
    for code in sorted(missing):
        unit = missing[code]
        lead, trail = code >> 8, code & 0xFF
        if runs:
            r = runs[-1]
            if (r["lead"] == lead and trail_index(trail) == trail_index(r["last"]) + 1
                    and unit == r["first_unit"] + trail_index(trail) - trail_index(r["first"])):
                r["last"] = trail
                continue
        runs.append({"lead": lead, "first": trail, "last": trail, "first_unit": unit})
    return runs


def fnv1a(units):
    digest = 14695981039346656037
    for unit in units:
        for byte in (unit & 0xFF, unit >> 8):
            digest ^= byte
            digest = (digest * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return digest


def compare(windows, glibc):
    """The codes glibc lacks, with their characters; exits on any other difference."""
    w_decode, w_single, w_encode = windows
    g_decode, g_single, g_encode = glibc
    problems = []
    missing = {}
    for code, units in w_decode.items():
        if g_decode[code] == units:
            continue
        if g_decode[code] or len(units) != 1 or not is_private_use(units[0]):
            problems.append(f"{code:04X}: Windows {units}, glibc {g_decode[code]}")
        else:
            missing[code] = units[0]
    for byte, units in w_single.items():
        if g_single[byte] != units:
            problems.append(f"single byte {byte:02X}: Windows {units}, glibc {g_single[byte]}")
    for unit, data in g_encode.items():
        if w_encode.get(unit) != data:
            problems.append(f"U+{unit:04X}: glibc writes {data.hex()}, Windows {w_encode.get(unit)}")
    by_unit = {unit: code for code, unit in missing.items()}
    for unit, data in w_encode.items():
        if unit in g_encode:
            continue
        if unit in by_unit and data == by_unit[unit].to_bytes(2, "big"):
            continue
        # Written as bytes that read back as no character (U+F8F5 as a
        # lone FF): the codec refuses such output on every system.
        if len(data) == 1 and not w_single.get(data[0]):
            print(f"note: Windows writes U+{unit:04X} as {data.hex().upper()}, which reads back as nothing")
            continue
        problems.append(f"U+{unit:04X}: Windows writes {data.hex()}, glibc nothing")
    if problems:
        sys.exit("the converters differ beyond the private-use codes:\n  " + "\n  ".join(problems[:50]))
    return missing


def is_user_defined(code):
    lead, trail = code >> 8, code & 0xFF
    return (0xA1 <= lead <= 0xA7 and trail <= 0xA0) or (
        (0xAA <= lead <= 0xAF or 0xF8 <= lead <= 0xFE) and trail >= 0xA1)


def write_private_use(runs, missing):
    count = len(missing)
    user_defined = sum(1 for code in missing if is_user_defined(code))
    rows = "\n".join(
        f"    {{ 0x{r['lead']:02X}, 0x{r['first']:02X}, 0x{r['last']:02X}, 0x{r['first_unit']:04X} }},"
        for r in runs)
    text = f"""#pragma once

// Generated by scripts/gbk_cp936_tables.py; do not edit.
//
// The {count} two-byte codes that code page 936 maps to private-use characters
// and glibc's converter does not know: the user-defined areas A140-A7A0,
// AAA1-AFFE and F8A1-FEFE ({user_defined} codes) and {count - user_defined} others. Each row is
// a run of codes under one lead byte, trail bytes ascending (0x7F is no
// trail byte), that map to consecutive characters from `first`.

#include <array>

namespace velmora::gbk::platform {{

struct PrivateUseRun {{
    unsigned char lead;
    unsigned char firstTrail;
    unsigned char lastTrail;
    char16_t first;
}};

inline constexpr std::array<PrivateUseRun, {len(runs)}> kPrivateUseRuns {{ {{
{rows}
}} }};

}} // namespace velmora::gbk::platform
"""
    (ROOT / "model" / "gbk_private_use.h").write_text(text)


def write_reference(w_decode):
    rows = []
    for lead in range(0x81, 0xFF):
        units = []
        for trail in range(0x40, 0xFF):
            if trail != 0x7F:
                units.extend(w_decode[lead << 8 | trail])
        rows.append(f"    {{ 0x{lead:02X}, 0x{fnv1a(units):016X}ull }},")
    text = """#pragma once

// Generated by scripts/gbk_cp936_tables.py from code page 936 as Wine
// implements it; do not edit.
//
// For each lead byte, FNV-1a (64 bits) over the UTF-16 units its 190
// two-byte codes decode to, trail bytes ascending, each unit low byte first.

#include <cstdint>

namespace {

struct LeadDigest {
    unsigned char lead;
    std::uint64_t digest;
};

constexpr LeadDigest kCp936Digests[] = {
""" + "\n".join(rows) + """
};

} // namespace
"""
    (ROOT / "tests" / "model" / "gbk_cp936_reference.h").write_text(text)


def main():
    with tempfile.TemporaryDirectory() as work:
        windows = windows_tables(pathlib.Path(work))
    glibc = glibc_tables()
    missing = compare(windows, glibc)
    runs = runs_of(missing)
    write_private_use(runs, missing)
    write_reference(windows[0])
    print(f"{len(missing)} codes glibc lacks, in {len(runs)} runs; wrote model/gbk_private_use.h "
          "and tests/model/gbk_cp936_reference.h")


if __name__ == "__main__":
    main()
