#!/usr/bin/python3
"""Makes a collector's folders for the window-pause measurement: MATCHES matches in season
folders (saves/SEASON/COMPETITION/ROUND.pkm, the same names every season), each with two
tactics of its own, made from the example match; and a destination holding TACTICS tactic files
written as the program writes them, none of them a tactic of the matches.

    make-collection.py SAMPLE_MATCH FOLDER MATCHES TACTICS
"""
import os
import struct
import sys

FIRST_BLOCK = 1541  # the example match's blocks, at their C1 bytes
SECOND_BLOCK = 3624
BLOCK_SIZE = 882


def tactic_file(name, block):
    units = b"".join(struct.pack("<H", ord(c)) for c in name)
    person = "Quorvanteles"
    return (b"\x02\x01cat.\x0f\x00\x00\x0f" + struct.pack("<I", len(name)) + units + b"\x00\x00" +
            struct.pack("<I", len(person)) + b"".join(struct.pack("<H", ord(c)) for c in person) +
            bytes(6) + block)


def main():
    sample_path, folder, matches, tactics = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    sample = bytearray(open(sample_path, "rb").read())
    competitions = ["FA Cup", "League", "League Cup", "Friendlies"]
    per_folder = 25
    for number in range(matches):
        season = 2000 + number // (per_folder * len(competitions))
        competition = competitions[(number // per_folder) % len(competitions)]
        match_folder = os.path.join(folder, "saves", f"{season}-{(season + 1) % 100:02d}", competition)
        os.makedirs(match_folder, exist_ok=True)
        match = bytearray(sample)
        for block in (FIRST_BLOCK, SECOND_BLOCK):
            match[block + 100:block + 104] = struct.pack("<I", number * 2 + (block == SECOND_BLOCK))
        with open(os.path.join(match_folder, f"Round {number % per_folder + 1}.pkm"), "wb") as out:
            out.write(match)
    destination = os.path.join(folder, "Tactics")
    os.makedirs(destination, exist_ok=True)
    block = bytearray(sample[FIRST_BLOCK:FIRST_BLOCK + BLOCK_SIZE])
    for number in range(tactics):
        block[200:204] = struct.pack("<I", number)
        name = f"Kept {number}"
        with open(os.path.join(destination, name + ".tac"), "wb") as out:
            out.write(tactic_file(name, bytes(block)))


main()
