#!/usr/bin/env python3
"""The GoogleTest cases of a tree's test run, from the XML reports its suites wrote.

Usage: gtest_cases.py DIR
Reads every DIR/*.xml (GTEST_OUTPUT of the tree's GoogleTest entries) and prints one line
"<reports> <passed> <failed> <skipped> <failing reports>", then one line "skipped <report>:
<Suite.Case>" per skipped case and "failed <report>: <Suite.Case>" per failed one. A report that
cannot be read counts as one failed case.
"""
import glob
import os
import sys
import xml.etree.ElementTree as ET


def main():
    folder = sys.argv[1]
    reports = passed = failed = skipped = failing = 0
    lines = []
    for path in sorted(glob.glob(os.path.join(folder, "*.xml"))):
        name = os.path.splitext(os.path.basename(path))[0]
        reports += 1
        try:
            root = ET.parse(path).getroot()
        except (ET.ParseError, OSError) as error:
            failed += 1
            failing += 1
            lines.append(f"failed {name}: its report cannot be read ({error})")
            continue
        report_failed = 0
        for case in root.iter("testcase"):
            full = f"{case.get('classname')}.{case.get('name')}"
            if case.find("failure") is not None or case.find("error") is not None:
                report_failed += 1
                lines.append(f"failed {name}: {full}")
            elif case.find("skipped") is not None or case.get("result") == "skipped" or case.get("status") == "notrun":
                skipped += 1
                lines.append(f"skipped {name}: {full}")
            else:
                passed += 1
        failed += report_failed
        failing += 1 if report_failed else 0
    print(reports, passed, failed, skipped, failing)
    for line in lines:
        print(line)


if __name__ == "__main__":
    main()
