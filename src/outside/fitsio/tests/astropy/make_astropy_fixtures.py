#!/usr/bin/python3
"""Writes the tile-compressed and plain FITS files that astropy makes, and the samples astropy reads back
from them, for the FITS reader's tests (FitsTest.cpp, AstropyFilesReadAsAstropyReadsThem).

Run once, offline, with Debian's python3-astropy, from this folder:
    /usr/bin/python3 make_astropy_fixtures.py
It writes the *.fits files here and astropy_fixtures.inc beside them; the tests need no Python.
"""
import math
import os

import astropy
import numpy as np
from astropy.io import fits

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 60, 40
rng = np.random.default_rng(20261217)


def frame(dtype, low, high, mean, sigma):
    data = rng.normal(mean, sigma, (HEIGHT, WIDTH))
    data[5:9, 10:14] = high  # a saturated star
    data[0, 0], data[0, 1], data[1, 0] = low, high, (low + high) // 2
    return np.clip(np.rint(data), low, high).astype(dtype)


def ramp_float():
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH]
    data = 1000.0 + 3.25 * x - 1.5 * y + rng.normal(0.0, 12.0, (HEIGHT, WIDTH))
    data[10:13, 20:23] = 16.0  # a flat patch
    return data.astype(np.float32)


u16 = frame(np.uint16, 0, 65535, 2000, 300)
i16 = frame(np.int16, -32768, 32767, -500, 300)
i16pos = frame(np.int16, 0, 32767, 1200, 200)  # PLIO holds 0 .. 2**24 only
u8 = frame(np.uint8, 0, 255, 60, 20)
i32 = frame(np.int32, -2**31, 2**31 - 1, 100000, 5000)
u32 = frame(np.uint32, 0, 2**32 - 1, 3000000, 5000)
f32 = ramp_float()

# name, data, compression (None: a plain image in the primary HDU), extra CompImageHDU arguments
CASES = [
    ("u16_plain", u16, None, {}),
    ("u16_rice", u16, "RICE_1", {}),
    ("u16_gzip1", u16, "GZIP_1", {}),
    ("u16_gzip2", u16, "GZIP_2", {}),
    ("u16_hcompress", u16, "HCOMPRESS_1", {}),
    ("u16_rice_tiles", u16, "RICE_1", {"tile_size": (16, 24)}),
    ("i16_rice", i16, "RICE_1", {}),
    ("i16_gzip1", i16, "GZIP_1", {}),
    ("i16_gzip2", i16, "GZIP_2", {}),
    ("i16_plio", i16pos, "PLIO_1", {}),
    ("i16_hcompress", i16, "HCOMPRESS_1", {}),
    ("u8_rice", u8, "RICE_1", {}),
    ("u8_plio", u8, "PLIO_1", {}),
    ("i32_rice", i32, "RICE_1", {}),
    ("i32_gzip2", i32, "GZIP_2", {}),
    ("u32_rice", u32, "RICE_1", {}),
    ("u32_gzip1", u32, "GZIP_1", {}),
    ("f32_rice", f32, "RICE_1", {}),
    ("f32_gzip1", f32, "GZIP_1", {}),
    ("f32_gzip2", f32, "GZIP_2", {}),
    ("f32_hcompress", f32, "HCOMPRESS_1", {}),
    ("f32_rice_nodither", f32, "RICE_1", {"quantize_method": -1}),
]


def main():
    lines = [
        "// Written by make_astropy_fixtures.py with astropy %s: the file, then the samples as astropy reads"
        % astropy.__version__,
        "// them: count, mean, minimum, maximum and the sum of each sample times (its index mod 97) + 1.",
    ]
    for name, data, compression, extra in CASES:
        path = os.path.join(HERE, name + ".fits")
        if compression is None:
            hdus = fits.HDUList([fits.PrimaryHDU(data)])
        else:
            hdus = fits.HDUList([fits.PrimaryHDU(), fits.CompImageHDU(data, compression_type=compression, **extra)])
        hdus.writeto(path, overwrite=True, checksum=False)
        with fits.open(path) as read:
            back = np.asarray(read[0 if compression is None else 1].data, dtype=np.float64).ravel()
        weights = (np.arange(back.size) % 97 + 1).astype(np.float64)
        weighted = math.fsum((back * weights).tolist())
        lines.append(
            '{"%s.fits", %d, %.17g, %.17g, %.17g, %.17g},'
            % (name, back.size, math.fsum(back.tolist()) / back.size, back.min(), back.max(), weighted)
        )
    with open(os.path.join(HERE, "astropy_fixtures.inc"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
