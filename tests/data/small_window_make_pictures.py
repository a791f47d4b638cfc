#!/usr/bin/env python3
"""Makes the picture fixtures of the small-window tests.

small_window_drawing.wmf: a placeable Windows metafile, 160 x 80 units at 96 units per inch,
one filled rectangle (colour 40 80 C0). Run: small_window_make_pictures.py small_window_drawing.wmf
small_window_picture.pcx (40 x 24, blue with a white rectangle at 5,5 - 20,15) was made with
ImageMagick: convert -size 40x24 xc:'#3060c0' -fill white -draw "rectangle 5,5 20,15" file.pcx
"""
import struct
import sys


def wmf(path, w, h):
    def rec(func, params):
        return struct.pack('<IH', 3 + len(params) // 2, func) + params

    recs = rec(0x020B, struct.pack('<hh', 0, 0))             # SetWindowOrg y, x
    recs += rec(0x020C, struct.pack('<hh', h, w))            # SetWindowExt height, width
    recs += rec(0x02FC, struct.pack('<HIH', 0, 0x00C08040, 0))  # CreateBrushIndirect, solid
    recs += rec(0x012D, struct.pack('<H', 0))                # SelectObject 0
    recs += rec(0x041B, struct.pack('<hhhh', h - 4, w - 4, 4, 4))  # Rectangle b, r, t, l
    recs += rec(0x0000, b'')                                 # EOF
    header = struct.pack('<HHHIHIH', 1, 9, 0x0300, 9 + len(recs) // 2, 1, 7, 0)
    words = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, w, h, 96, 0)
    checksum = 0
    for i in range(10):
        checksum ^= struct.unpack_from('<H', words, i * 2)[0]
    with open(path, 'wb') as f:
        f.write(words + struct.pack('<H', checksum) + header + recs)


if __name__ == '__main__':
    wmf(sys.argv[1], 160, 80)
