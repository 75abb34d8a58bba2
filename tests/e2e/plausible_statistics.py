#!/usr/bin/env python3
"""Checks that the one request a host run sent carried a plausible statistics object
("s"): every section, the members every collection has, the members whose sources are
there under Wine (the memory counters depend on the structure sizes of the build's
word size), values in range, and the run's stored settings (interval 48 hours, the
hidden update of vel_porter.dll).

Usage: plausible_statistics.py REQUESTS_FILE   (one JSON document per line)
"""
import json
import sys


def available_mib():
    """The memory this machine has available, in MiB, as Linux reports it."""
    with open("/proc/meminfo", encoding="ascii") as f:
        for line in f:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) // 1024
    return 0


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        documents = [json.loads(line) for line in f if line.strip()]
    problems = []

    def check(condition, what):
        if not condition:
            problems.append(what)

    if len(documents) != 1:
        print(f"FAIL: {len(documents)} requests recorded, expected 1")
        return 1
    stats = documents[0].get("s")
    if not isinstance(stats, dict):
        print("FAIL: the request has no statistics object \"s\"")
        return 1
    print("statistics sent:", json.dumps(stats, sort_keys=True))
    check(set(stats) == {"hw", "os", "vl", "cust"}, f"sections {sorted(stats)}")
    hw, os_, vl = stats.get("hw", {}), stats.get("os", {}), stats.get("vl", {})

    # The wire writes integers beyond 32 bits as decimal text.
    def integer(section, name):
        value = section.get(name)
        try:
            return int(value) if not isinstance(value, bool) else None
        except (TypeError, ValueError):
            return None

    def has_integer(section, label, *names):
        for name in names:
            check(integer(section, name) is not None, f"{label}.{name} missing or not an integer: {section.get(name)!r}")

    cpu = hw.get("cpu")
    check(isinstance(cpu, str) and cpu.strip() and "  " not in cpu, f"hw.cpu {cpu!r}")
    has_integer(hw, "hw", "cft", "mon", "sdt", "sdf")
    check(isinstance(hw.get("pss"), str) and "x" in hw.get("pss", ""), f"hw.pss {hw.get('pss')!r}")

    ver = os_.get("ver", "")
    check(isinstance(ver, str) and ver.startswith("wine-") and ", on: " in ver, f"os.ver {ver!r}")
    has_integer(os_, "os", "tzb", "pcs", "pcp", "ppc", "ptc", "ppt", "ppa", "upt", "fst", "acp", "sdl", "sduil",
                "udl", "uduil")
    if integer(os_, "ppc") is not None and integer(os_, "ptc") is not None:
        check(1 <= integer(os_, "ppc") <= integer(os_, "ptc"), "os.ppc/ptc out of range")
    # 32-bit Wine reports the total wrapped at 4 GiB (and may then report more available
    # than total), so the two are checked apart: both positive, and with more than 4 GiB
    # available on this machine the available figure must exceed 4096 MiB, which a
    # product of pages and page size taken in 32 bits cannot.
    check((integer(os_, "ppt") or 0) > 0, f"os.ppt {os_.get('ppt')!r}")
    check((integer(os_, "ppa") or 0) > 0, f"os.ppa {os_.get('ppa')!r}")
    if available_mib() > 4608:
        check((integer(os_, "ppa") or 0) > 4096, f"os.ppa {os_.get('ppa')!r} with {available_mib()} MiB available")

    has_integer(vl, "vl", "wsc", "wsp", "pfc", "pfp", "upt", "mws", "mwv", "mlc", "plc", "plmin", "plmax", "plavg",
                "pllck", "aui", "idt", "cdt")
    if integer(vl, "wsc") is not None and integer(vl, "wsp") is not None:
        check(1 << 20 < integer(vl, "wsc") <= integer(vl, "wsp"), "vl.wsc/wsp out of range")
    check(vl.get("pme") is False, f"vl.pme {vl.get('pme')!r}")
    check(vl.get("muc") is True, f"vl.muc {vl.get('muc')!r}")
    check(integer(vl, "aui") == 48, f"vl.aui {vl.get('aui')!r}")
    check(vl.get("auh") == [["vel_porter.dll", "1.2"]], f"vl.auh {vl.get('auh')!r}")
    check(vl.get("aud") is False, f"vl.aud {vl.get('aud')!r}")
    mws = integer(vl, "mws")
    check(mws is not None and 0 <= mws <= 100000, f"vl.mws {vl.get('mws')!r}")
    check(isinstance(stats.get("cust"), dict), "cust is not an object")

    for problem in problems:
        print("FAIL: statistics:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
