#!/usr/bin/env python3
"""The deployment scripts refuse a state folder another account could write to (not
owned by the caller, or writable by group or others): each command of run_local.sh
and postgres_local.sh on each such folder exits non-zero with a clear message, reads
nothing from it (a settings file planted there is not run) and writes nothing into it.
A private folder is taken. Needs no build and no running server.

Usage: state_folder_test.py [BUILD_DIR]
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deployment as d  # noqa: E402

REFUSAL = "refusing the state folder"


def make_folder(base, name, mode, owner=None):
    path = os.path.join(base, name)
    os.mkdir(path)
    # A settings file that would leave a mark if any script ran it.
    with open(os.path.join(path, "settings"), "w") as f:
        f.write('touch "%s"\nnodes=1 store=sqlite build=/nonexistent\n' % os.path.join(base, name + ".ran"))
    if owner is not None:
        os.chown(path, owner, -1)
    os.chmod(path, mode)
    return path


def link_to(folder, base):
    """A symbolic link in a private place: the folder it leads to is what counts."""
    link = os.path.join(base, os.path.basename(folder) + "-link")
    os.symlink(folder, link)
    return link


def commands(folder):
    """Every command of the scripts that takes the folder (nothing can start: no build)."""
    return [
        ("run_local.sh start", [d.RUN_LOCAL, "start", "--store", "sqlite", "--build", "/nonexistent", "--dir", folder]),
        ("run_local.sh status", [d.RUN_LOCAL, "status", "--dir", folder]),
        ("run_local.sh stop", [d.RUN_LOCAL, "stop", "--dir", folder]),
        ("run_local.sh start-node", [d.RUN_LOCAL, "start-node", "1", "--dir", folder]),
        ("postgres_local.sh start", [d.POSTGRES_LOCAL, "start", folder, "42399"]),
        ("postgres_local.sh stop", [d.POSTGRES_LOCAL, "stop", folder]),
        ("postgres_local.sh pid", [d.POSTGRES_LOCAL, "pid", folder]),
    ]


def main():
    work = tempfile.mkdtemp(prefix="state-folder-test-")
    failures = []
    try:
        # As root, "another account" is nobody; otherwise a folder of root's stands in.
        if os.geteuid() == 0:
            foreign = make_folder(work, "foreign", 0o700, owner=65534)
        else:
            foreign = "/"
        refused = [
            ("writable by the group", make_folder(work, "group", 0o770)),
            ("writable by others", make_folder(work, "others", 0o703)),
            ("writable by all, sticky", make_folder(work, "sticky", 0o1777)),
            ("owned by another account", foreign),
            ("a link to a folder writable by all", link_to(make_folder(work, "open", 0o777), work)),
        ]
        for case, folder in refused:
            before = sorted(os.listdir(folder))
            for name, command in commands(folder):
                result = subprocess.run(command, capture_output=True, text=True, timeout=60)
                if result.returncode == 0 or REFUSAL not in result.stderr:
                    failures.append("%s, %s: exit %d, %r" % (name, case, result.returncode, result.stderr.strip()))
            if sorted(os.listdir(folder)) != before:
                failures.append("%s: the scripts wrote into it: %r" % (case, sorted(os.listdir(folder))))
        ran = [n for n in os.listdir(work) if n.endswith(".ran")]
        if ran:
            failures.append("a planted settings file was run: %r" % ran)

        # Private folders are taken: the scripts go past the check to their own answer.
        for mode in (0o700, 0o755):
            folder = make_folder(work, "private-%o" % mode, mode)
            os.remove(os.path.join(folder, "settings"))
            for name, command in commands(folder):
                if not name.endswith(("status", "pid")):
                    continue
                result = subprocess.run(command, capture_output=True, text=True, timeout=60)
                if REFUSAL in result.stderr:
                    failures.append("%s refused a folder of mode %o: %r" % (name, mode, result.stderr.strip()))
        print("%d refused folders x %d commands, 2 private folders" % (len(refused), len(commands(work))), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAILED: " + f, flush=True)
    assert not failures, "%d failures" % len(failures)
    print("passed", flush=True)


if __name__ == "__main__":
    main()
