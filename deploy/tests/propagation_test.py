#!/usr/bin/env python3
"""A catalogue change imported into the shared PostgreSQL database with
`update-server catalogue import --db postgresql://...` is served by every node of the
reference deployment within PROPAGATION_SECONDS (the bound deploy/README.md states):
each node is asked directly, not through the balancer, until its signed answer shows
the new catalogue. Two changes in turn: a newer version, then a component removed.

Usage: propagation_test.py BUILD_DIR     (exits 77 when it cannot run here)
"""
import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deployment as d  # noqa: E402

BUILD = os.path.realpath(sys.argv[1])
COMPONENTS = 20
NODES = 3
PROPAGATION_SECONDS = 2.0
# How long a node is watched at most, so that a slow one is measured, not just failed.
WATCH_SECONDS = 10.0
TEST_BOUND_SECONDS = 150


def changed(catalogue, change):
    """The catalogue document after `change`: ("version", file, version) or ("remove", file)."""
    components = [dict(c) for c in catalogue["components"]]
    if change[0] == "version":
        next(c for c in components if c["fileName"] == change[1])["version"] = change[2]
    else:
        components = [c for c in components if c["fileName"] != change[1]]
    return {"components": components}


def seconds_until_served(ports, body, versions, start):
    """Per node (port), the seconds from `start` until it answers with `versions`
    (None: not within WATCH_SECONDS). The nodes are asked in turn, each again until
    it serves them."""
    times = [None] * len(ports)
    while None in times and time.monotonic() - start < WATCH_SECONDS:
        for i, port in enumerate(ports):
            if times[i] is None:
                status, headers, answer = d.post_check(port, body)
                if status == 200 and d.answer_fault(headers, answer, versions) is None:
                    times[i] = time.monotonic() - start
        time.sleep(0.02)
    return times


def main():
    if not os.access(os.path.join(BUILD, "bin", "make_update_request"), os.X_OK):
        d.skip("build make_update_request and update-server first")
    if not shutil.which("haproxy"):
        d.skip("haproxy is not installed (scripts/setup.sh installs it)")
    if not d.has_postgresql_backend(BUILD):
        d.skip("this build has no PostgreSQL backend (db migrate), or deploy/postgres_local.sh is missing: "
               "without a shared store there is nothing to propagate")
    with d.Deadline(TEST_BOUND_SECONDS), d.TemporaryFolder() as work:
        path = os.path.join(work, "catalogue.json")
        d.make_requests(BUILD, "catalogue", COMPONENTS, path)
        d.make_requests(BUILD, "body", COMPONENTS, os.path.join(work, "body.bin"))
        body = open(os.path.join(work, "body.bin"), "rb").read()
        catalogue = json.load(open(path))
        with d.Deployment(BUILD, work, NODES, path, "postgresql") as deployment:
            versions = d.expected_versions(path, COMPONENTS)
            for k in range(1, NODES + 1):
                status, headers, answer = d.post_check(deployment.node_port(k), body)
                assert status == 200 and d.answer_fault(headers, answer, versions) is None, \
                    "node %d does not serve the first catalogue" % k
            for change in [("version", "component1.dll", "9.9"), ("remove", "component2.dll")]:
                catalogue = changed(catalogue, change)
                next_path = os.path.join(work, "next.json")
                json.dump(catalogue, open(next_path, "w"))
                subprocess.run([deployment.server, "catalogue", "import", "--db", deployment.db_uri, "--from",
                                next_path], check=True, capture_output=True, timeout=60)
                imported = time.monotonic()
                versions = d.expected_versions(next_path, COMPONENTS)
                ports = [deployment.node_port(k) for k in range(1, NODES + 1)]
                times = seconds_until_served(ports, body, versions, imported)
                print("%s: served by nodes 1-%d after %s s (bound %.1f s)" %
                      (" ".join(change), NODES, ", ".join("never" if t is None else "%.2f" % t for t in times),
                       PROPAGATION_SECONDS), flush=True)
                slow = [k + 1 for k, t in enumerate(times) if t is None or t > PROPAGATION_SECONDS]
                assert not slow, "nodes %s did not serve the change within %.1f s" % (slow, PROPAGATION_SECONDS)
    print("passed", flush=True)


if __name__ == "__main__":
    main()
