#!/usr/bin/python3
"""The failing tests of a CTest run, from the results it wrote (ctest --output-junit FILE): each
one's own output goes into DIRECTORY/<test>.log, and a line a failing test is printed, its name
and its log, separated by a tab. ./build.sh test names them in its FAIL line.

Usage: failures.py <results.xml> <directory>
"""

import os
import sys
import xml.etree.ElementTree as ElementTree


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    results, directory = sys.argv[1], sys.argv[2]
    os.makedirs(directory, exist_ok=True)
    for case in ElementTree.parse(results).getroot().iter("testcase"):
        if case.find("failure") is None and case.get("status") != "fail":
            continue
        name = case.get("name")
        log = os.path.join(directory, f"{name}.log")
        with open(log, "w", encoding="utf-8") as out:
            out.write(case.findtext("system-out") or "")
        print(f"{name}\t{log}")


if __name__ == "__main__":
    main()
