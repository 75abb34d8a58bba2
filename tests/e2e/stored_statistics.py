#!/usr/bin/env python3
"""Checks that the update server kept the statistics of the one consenting check a host
run sent, and nothing that names the user: one exported record ({"day": ..., "s": ...})
whose sections hold the values the relay saw on the wire, no replay key, no component
list, and the hidden updates only as their count; and the day's line before it
({"day": ..., "records": 1, "sampled": 1}).

Usage: stored_statistics.py REQUESTS_FILE EXPORT_FILE   (one JSON document per line each)
"""
import json
import sys


def lines_of(path):
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def main():
    sent = lines_of(sys.argv[1])
    exported = lines_of(sys.argv[2])
    stored = [line for line in exported if "s" in line]
    days = [line for line in exported if "s" not in line]
    problems = []
    if [(d.get("records"), d.get("sampled")) for d in days] != [(1, 1)]:
        problems.append(f"the export's day lines are {days!r}, expected one day of 1 record, 1 sampled")
    if len(sent) != 1 or len(stored) != 1:
        problems.append(f"{len(sent)} requests sent and {len(stored)} records kept, expected one of each")
    else:
        statistics, record = sent[0]["s"], stored[0]
        text = json.dumps(record)
        data = record.get("s", {})
        for section in ("hw", "os", "vl", "cust"):
            if section not in data:
                problems.append(f"the kept record has no \"{section}\"")
        for section, member in (("hw", "cpu"), ("hw", "pss"), ("os", "ver"), ("vl", "aui")):
            if data.get(section, {}).get(member) != statistics[section][member]:
                problems.append(f"\"{section}\".\"{member}\" kept as {data.get(section, {}).get(member)!r}, "
                                f"sent as {statistics[section][member]!r}")
        if data.get("vl", {}).get("auh") != len(statistics["vl"]["auh"]):
            problems.append(f"the hidden updates kept as {data.get('vl', {}).get('auh')!r}, not as their count")
        for private in (sent[0]["key"], "vel_upkeep.dll", "vel_porter.dll"):
            if private in text:
                problems.append(f"the kept record holds {private!r}")
    for p in problems:
        print("FAIL: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
