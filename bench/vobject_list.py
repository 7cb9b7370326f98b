#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Lists every card under a folder with python3-vobject, one name and file per line, sorted
by name: what `lumopeople list` prints, as a yardstick for the whole command."""
import os
import sys

import vobject


def main():
    rows = []
    for root, _dirs, files in os.walk(sys.argv[1]):
        for name in files:
            if not name.endswith(".vcf"):
                continue
            path = os.path.join(root, name)
            with open(path, encoding="utf-8") as handle:
                for card in vobject.readComponents(handle.read()):
                    rows.append((card.fn.value if hasattr(card, "fn") else "", path))
    rows.sort()
    out = sys.stdout
    for name, path in rows:
        out.write(f"{name:<36}vcard:{path}\n")


if __name__ == "__main__":
    main()
