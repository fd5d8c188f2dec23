"""Compares the outputs of the two sides of the conformance table and prints
every case where they differ, then the navigation times side by side.
Usage: python3 compare.py <pagedriver output> <playwright output>"""

import json
import sys


def load(path):
    with open(path, encoding="utf-8") as file:
        return {row["case"]: row for row in map(json.loads, filter(str.strip, file))}


def main():
    ours, theirs = load(sys.argv[1]), load(sys.argv[2])
    differences = 0
    for case, reference in theirs.items():
        mine = ours.get(case)
        if mine is None:
            print(f"MISSING  {case}")
            differences += 1
            continue
        keys = ["count", "texts", "url", "settled"]
        # Both failing (an invalid selector) agrees; the messages may differ.
        if "error" in reference or "error" in mine:
            keys = ["error"] if "error" in reference and "error" in mine else keys + ["error"]
            if keys == ["error"]:
                continue
        for key in keys:
            if mine.get(key) != reference.get(key):
                print(f"DIFF     {case}: {key} pagedriver={mine.get(key)!r} playwright={reference.get(key)!r}")
                differences += 1
    print()
    print("navigation: time from goto to return (ms), pagedriver / playwright-core")
    for case, reference in theirs.items():
        if case.startswith("goto "):
            mine = ours.get(case, {})
            print(f"  {case[5:]:40} {mine.get('ms', '-'):>6} / {reference.get('ms', '-'):>6}   ends at {reference.get('settled')}")
    print()
    print(f"{len(theirs)} cases, {differences} differences")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
