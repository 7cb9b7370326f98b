#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Parses every .vcf file of a folder with python3-vobject and prints the parse time in seconds.

Files are read into memory first, so only parsing is timed, as in bench_vcardparser.
"""
import os
import sys
import time

import vobject


def main():
    folder = sys.argv[1]
    texts = []
    for name in sorted(os.listdir(folder)):
        if name.endswith(".vcf"):
            with open(os.path.join(folder, name), encoding="utf-8") as handle:
                texts.append(handle.read())
    start = time.perf_counter()
    cards = 0
    for text in texts:
        for component in vobject.readComponents(text):
            component.contents  # touch the parsed properties
            cards += 1
    elapsed = time.perf_counter() - start
    print(f"{elapsed:.6f} {cards}")


if __name__ == "__main__":
    main()
