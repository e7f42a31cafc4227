#!/usr/bin/env python3
"""Writes small source folders in the two data packages' formats for the chart-data converter's test:

    make_chart_sources.py MAIN_DIR EXTRAS_DIR

MAIN_DIR gets the star, deep-sky, figure, boundary, Milky Way and element files of the main package;
EXTRAS_DIR the cross-identification and variable-star tables and the Chinese sky culture of the second.
"""
import json
import os
import sqlite3
import struct
import sys

# (RA h, Dec deg, V, HD found at the same place in the binary files or 0, designation text)
STARS = [
    (6.7525, -16.7161, -1.44, 48915, "alp CMa"),   # HIP 32349
    (18.9237, 43.9461, 3.9, 175865, "13 Lyr"),     # HIP 92862, the variable R Lyr
    (22.4861, 58.4153, 4.1, 213306, ""),           # HIP 110991, δ Cep in the variable table only
    (0.8307, 19.1883, 5.2, 4758, ""),              # HIP 3885 A
    (0.8306, 19.1879, 5.6, 4757, ""),              # HIP 3885 B
    (10.0, 10.0, 6.0, 0, ""),                      # no HD number, no cross-identification
]


def hms(value, sign):
    v = abs(value)
    a = int(v)
    b = int((v - a) * 60)
    c = ((v - a) * 60 - b) * 60
    return (("-" if value < 0 else "+") if sign else "") + f"{a:02d}{b:02d}{c:0{5 if not sign else 4}.{2 if not sign else 1}f}"


def main(main_dir, extras_dir):
    os.makedirs(main_dir, exist_ok=True)
    with open(os.path.join(main_dir, "stars.dat"), "w", encoding="latin-1") as f:
        f.write("# stars\n")
        for ra, dec, mag, _, gen in STARS:
            f.write(f"{hms(ra, False)} {hms(dec, True)} +000000.0+000000.000000.0{mag:6.2f}00.00A0 0            , {gen}, \n")
    for name, rows in (("namedstars.dat", STARS[:3]), ("unnamedstars.dat", STARS[3:5])):
        head = bytearray(0x7C) + b"SK\0" + struct.pack("<H", 7)
        for field in (b"RA", b"Dec", b"dRA", b"dDec", b"parallax", b"HD", b"mag"):
            head += field.ljust(16, b"\0")
        head += struct.pack("<I", 0) + bytes(5)
        for ra, dec, mag, hd, _ in rows:
            head += struct.pack("<iiiiiih", round(ra * 1e6), round(dec * 1e5), 0, 0, 0, hd, round(mag * 100)) + bytes(6)
        with open(os.path.join(main_dir, name), "wb") as f:
            f.write(head)
    db = sqlite3.connect(os.path.join(main_dir, "OpenNGC.kscat"))
    db.execute("create table cat(type, ra, dec, magnitude, name, long_name, catalog_identifier, major_axis, "
               "minor_axis, position_angle)")
    db.execute("insert into cat values (5, 83.82, -5.39, 4.0, 'M 42', 'Great Orion Nebula', 'NGC1976', 85, 60, 0)")
    db.commit()
    db.close()
    with open(os.path.join(main_dir, "clines.dat"), "w") as f:
        f.write("C Western\n# Canis Major\nM 48915\nD 4758\n")
    with open(os.path.join(main_dir, "cbounds.dat"), "w") as f:
        f.write(":Orion\n 5.0 0.0 1\n 6.0 0.0 1\n 6.0 10.0 1\n")
    # One area of the band: three outline points, then a seam point closing it.
    with open(os.path.join(main_dir, "milkyway.dat"), "w") as f:
        f.write("M 5.0 20.0\nD 5.5 20.0\nD 5.5 25.0\nS 5.0 25.0\n")
    for name, ra in (("lmc.dat", 5.3), ("smc.dat", 0.9)):
        with open(os.path.join(main_dir, name), "w") as f:
            f.write(f"M {ra} -70.0\nD {ra + 0.2} -70.0\nD {ra + 0.2} -68.0\n")
    with open(os.path.join(main_dir, "comets.dat"), "w") as f:
        json.dump({"fields": ["full_name", "epoch.mjd", "q", "e", "i", "w", "om", "tp", "M1"],
                   "data": [["    1P/Halley", 49400, "0.586", "0.967", "162.26", "111.33", "58.42", "2446467.4", "5.5"],
                            # a comet and its fragments, named after it with their letters
                            ["   73P/Schwassmann-Wachmann 3", 60000, "0.97", "0.69", "11.4", "199", "69", "2460340.5", "11"],
                            ["   73P/Schwassmann-Wachmann 3-B", 60000, "0.94", "0.69", "11.4", "199", "69", "2453880.5", "12"],
                            ["   73P/Schwassmann-Wachmann 3-BT", 60000, "0.94", "0.69", "11.4", "199", "69", "2453881.5", "18"],
                            ["  332P/Ikeya-Murakami-A", 60000, "1.57", "0.49", "9.4", "152", "3.7", "2458340.5", "16"],
                            ["  C/2020 P4-A", 59000, "2.1", "1.0", "45", "10", "20", "2459100.5", "14"]]}, f)
    with open(os.path.join(main_dir, "asteroids.dat"), "w") as f:
        json.dump({"fields": ["full_name", "H", "G", "epoch_mjd", "e", "a", "i", "om", "w", "ma"],
                   "data": [["     1 Ceres (A801 AA)", "3.33", "0.12", "59800", ".0786", "2.7666", "10.587", "80.27",
                             "73.53", "334.33"]]}, f)

    stars = os.path.join(extras_dir, "stars", "default")
    os.makedirs(stars, exist_ok=True)
    with open(os.path.join(stars, "cross-id.dat"), "w") as f:
        f.write("# HIP\t\tSAO\tHD\tHR\n32349\t\t151881\t48915\t2491\n92862\t\t67566\t175865\t7157\n"
                "110991\t\t34508\t213306\t8571\n3885\tA\t74296\t4758\t231\n3885\tB\t74295\t4757\t230\n"
                "99999\t\t1\t999999\t\n")
    with open(os.path.join(stars, "gcvs_hip_part.dat"), "w") as f:
        f.write("92862\tR Lyr\tSRB\t3.81\t0\t4.44\t\tV\t\t46.0\t\tM5III\n"
                "110991\tδ Cep\tDCEPS\t3.48\t0\t4.37\t\tV\t36075.445\t5.366\t\tF5Ib-G1Ib\n")
    chinese = os.path.join(extras_dir, "skycultures", "chinese")
    os.makedirs(chinese, exist_ok=True)
    with open(os.path.join(chinese, "constellationship.fab"), "w") as f:
        f.write("# figures\n001 2 32349 92862 92862 99999\n002 1 110991 3885\n")
    with open(os.path.join(chinese, "constellation_names.zh_CN.fab"), "w", encoding="utf-8") as f:
        f.write('001\t""\t_("天狼")\n002\t""\t_("车府")\n')
    with open(os.path.join(chinese, "constellation_names.eng.fab"), "w", encoding="utf-8") as f:
        f.write('001\t"Tian Lang"\t_("Wolf")\n002\t"Zao Fu"\t_("Zao Fu")\n')


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
