#!/usr/bin/env python3
"""Fault test of the reference deployment (deploy/run_local.sh: PostgreSQL, two
update-server nodes, HAProxy): a few client threads post real update checks through
the balancer while
  (a) node 1 is killed with SIGKILL and started again,
  (b) node 2 is stopped with SIGTERM and started again,
  (c) PostgreSQL is stopped and started again.
Meanwhile a slow client trickles a check's body a byte a second: the balancer must
end it with 408 at its whole-request deadline (10 s, haproxy.cfg.in), not hold it.
Every check must be answered 200 with a correctly signed, complete answer, or with a
clean HTTP 5xx: no hang (10 s client timeout), no cut or corrupted answer. Every
other check (the first MARKED_CHECKS of them) carries statistics with a unique marker; at the end every marker is looked up in
the store: none may be kept twice, and one answered 200 may be missing only when
node 1 answered it before it was killed, at most what the node held (its queue and
the batch being written: server_limits::statistics_queue_records and
statistics_batch_records).

Without the PostgreSQL backend (no `db migrate` in this build, or no
deploy/postgres_local.sh) the nodes keep SQLite files of their own, (c) is left out
and the markers are counted over the nodes' files.

Usage: fault_test.py BUILD_DIR     (exits 77 when it cannot run here)
"""
import http.client
import json
import os
import shutil
import signal
import socket
import sqlite3
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deployment as d  # noqa: E402

BUILD = os.path.realpath(sys.argv[1])
COMPONENTS = 20
THREADS = 4
# A pause after each check, so that the load lasts through the fault without
# overwhelming the two shared cores.
PAUSE_SECONDS = 0.01
# Checks answered before each fault, and after it is over; checks per phase at most.
CHECKS_BEFORE_FAULT = 40
CHECKS_AFTER_RECOVERY = 60
# Bounds only: a phase ends after CHECKS_AFTER_RECOVERY; it must not run out of checks
# while the balancer waits to see a restarted node ready again. Once the marked bodies
# are used up, checks go without statistics.
MAX_CHECKS_PER_PHASE = 3000
MARKED_CHECKS = 1200
# How long the node or the database stays away.
OUTAGE_SECONDS = 1.5
CLIENT_TIMEOUT_SECONDS = 10.0
TEST_BOUND_SECONDS = 170
# The balancer's whole-request deadline (timeout http-request), and the slack allowed
# around it.
REQUEST_DEADLINE_SECONDS = 10


class Outcome:
    def __init__(self, marker, started):
        self.marker, self.started = marker, started
        self.ended = self.status = self.served_by = self.fault = None


class Load:
    """THREADS clients posting checks through the balancer until stopped; every
    other check carries a marked statistics object."""

    def __init__(self, port, plain_body, marked_bodies, versions):
        self.port, self.plain_body, self.marked_bodies, self.versions = port, plain_body, marked_bodies, versions
        self.outcomes, self.lock, self.stopping = [], threading.Lock(), threading.Event()
        self.threads = [threading.Thread(target=self.client) for _ in range(THREADS)]

    def __enter__(self):
        for t in self.threads:
            t.start()
        return self

    def __exit__(self, *_):
        self.stopping.set()
        for t in self.threads:
            t.join()

    def next_check(self):
        with self.lock:
            if self.stopping.is_set() or len(self.outcomes) >= MAX_CHECKS_PER_PHASE:
                return None
            marker = next(self.marked_bodies, None) if len(self.outcomes) % 2 else None
            outcome = Outcome(marker and marker[0], time.monotonic())
            self.outcomes.append(outcome)
            return outcome, (marker[1] if marker else self.plain_body)

    def client(self):
        while True:
            taken = self.next_check()
            if taken is None:
                return
            outcome, body = taken
            try:
                status, headers, answer = d.post_check(self.port, body, CLIENT_TIMEOUT_SECONDS)
                outcome.status, outcome.served_by = status, headers.get("X-Served-By") or headers.get("x-served-by")
                if status == 200:
                    outcome.fault = d.answer_fault(headers, answer, self.versions)
                elif not 500 <= status <= 599:
                    outcome.fault = "answered %d" % status
            except socket.timeout:
                outcome.fault = "no answer within %.0f s" % CLIENT_TIMEOUT_SECONDS
            except (OSError, http.client.HTTPException) as e:
                outcome.fault = "no clean HTTP answer: %r" % e
            outcome.ended = time.monotonic()
            time.sleep(PAUSE_SECONDS)

    def answered(self, since=0.0, node=None):
        """Checks answered 200 that were posted after `since` (by `node` when given)."""
        with self.lock:
            done = [o for o in self.outcomes if o.ended is not None]
        return [o for o in done
                if o.status == 200 and o.started >= since and (node is None or o.served_by == node)]

    def wait_for(self, count, since=0.0, node=None, seconds=30):
        end = time.monotonic() + seconds
        while len(self.answered(since, node)) < count:
            if time.monotonic() > end:
                raise AssertionError("fewer than %d checks answered 200%s within %d s" %
                                     (count, " by " + node if node else "", seconds))
            time.sleep(0.05)


class SlowClient(threading.Thread):
    """Sends a check's headers and first body bytes, then one more byte a second; keeps
    the status line it gets back and when."""

    def __init__(self, port, body):
        super().__init__()
        self.port, self.body, self.status_line, self.seconds = port, body, None, None

    def run(self):
        boundary = self.body[2:self.body.index(b"\r\n")]
        head = (b"POST /au HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=" +
                boundary + b"\r\nContent-Length: %d\r\n\r\n" % len(self.body))
        start = time.monotonic()
        with socket.create_connection(("127.0.0.1", self.port), timeout=1.0) as s:
            s.sendall(head + self.body[:10])
            sent, answer = 10, b""
            while b"\r\n" not in answer and time.monotonic() - start < 3 * REQUEST_DEADLINE_SECONDS:
                try:
                    data = s.recv(4096)
                    if not data:
                        break
                    answer += data
                except socket.timeout:
                    if sent < len(self.body) - 1:
                        s.sendall(self.body[sent:sent + 1])
                        sent += 1
        self.seconds = time.monotonic() - start
        self.status_line = answer.split(b"\r\n")[0].decode(errors="replace")


def run_phase(name, load, fault, recover, node=None):
    """Runs the load through one fault; answers the fault's start and the recovery's end."""
    with load:
        load.wait_for(CHECKS_BEFORE_FAULT)
        if node:
            load.wait_for(1, node=node)
        fault_start = time.monotonic()
        fault()
        time.sleep(OUTAGE_SECONDS)
        recover()
        recovered = time.monotonic()
        # Back in service: the balancer sends checks to the node again, or the nodes
        # answer again once the database is back.
        load.wait_for(1, since=recovered, node=node)
        load.wait_for(CHECKS_AFTER_RECOVERY, since=recovered)
    outcomes = load.outcomes
    faults = [o for o in outcomes if o.fault]
    errors = [o for o in outcomes if o.status and 500 <= o.status <= 599]
    during = [o for o in outcomes if fault_start <= o.started <= recovered]
    print("%s: %d checks, %d answered 200 and verified, %d clean 5xx, %d during the fault, %d faulty" %
          (name, len(outcomes), len(outcomes) - len(errors) - len(faults), len(errors), len(during), len(faults)),
          flush=True)
    for o in faults[:10]:
        print("  faulty answer (status %s, node %s): %s" % (o.status, o.served_by, o.fault))
    assert not faults, "%s: %d checks without a clean answer" % (name, len(faults))
    assert during, "%s: no check was posted while the fault lasted" % name
    return fault_start


def stored_markers(deployment):
    """The marker of every stored statistics record (a marker kept twice appears twice)."""
    if deployment.store == "postgresql":
        rows = deployment.psql("SELECT data FROM statistics").splitlines()
    else:
        rows = []
        for k in range(1, deployment.nodes + 1):
            with sqlite3.connect(os.path.join(deployment.dir, "node-%d-statistics.db" % k)) as db:
                rows += [r[0] for r in db.execute("SELECT data FROM statistics")]
    return [json.loads(r)["cust"][d.MARKER_PROVIDER]["mark"] for r in rows]


def check_statistics(deployment, phases, killed_node, kill_time):
    """No marker twice; a 200-answered marker missing only from the killed node's queue."""
    answered_200 = {o.marker: o for outcomes in phases for o in outcomes if o.marker is not None and o.status == 200}
    posted = {o.marker for outcomes in phases for o in outcomes if o.marker is not None}
    stored = stored_markers(deployment)
    counts = {}
    for m in stored:
        counts[m] = counts.get(m, 0) + 1
    twice = sorted(m for m, c in counts.items() if c > 1)
    unknown = sorted(set(counts) - posted)
    missing = sorted(m for m in answered_200 if m not in counts)
    unexplained = [m for m in missing
                   if answered_200[m].served_by != killed_node or answered_200[m].started > kill_time]
    errors_kept = sum(1 for o in (o for outcomes in phases for o in outcomes)
                      if o.marker is not None and o.status != 200 and o.marker in counts)
    # What a node holds and has not written: its queue and the batch its writer has
    # taken out of the queue.
    bound = d.server_limit("statistics_queue_records") + d.server_limit("statistics_batch_records")
    print("statistics: %d checks with a marker posted, %d answered 200; %d records stored "
          "(%d of checks answered 5xx); %d kept twice; %d missing, all from %s killed with SIGKILL "
          "(bound: its queue and batch, %d)" %
          (len(posted), len(answered_200), len(stored), errors_kept, len(twice), len(missing), killed_node, bound),
          flush=True)
    assert not twice, "records kept twice: markers %s" % twice[:20]
    assert not unknown, "records of markers never posted: %s" % unknown[:20]
    assert not unexplained, "records lost that the SIGKILL does not explain: markers %s" % unexplained[:20]
    assert len(missing) <= bound, "%d records lost, more than the queue holds" % len(missing)


def main():
    if not os.access(os.path.join(BUILD, "bin", "make_update_request"), os.X_OK):
        d.skip("build make_update_request and update-server first")
    if not shutil.which("haproxy"):
        d.skip("haproxy is not installed (scripts/setup.sh installs it)")
    store = "postgresql" if d.has_postgresql_backend(BUILD) else "sqlite"
    if store == "sqlite":
        print("no PostgreSQL backend in this build: nodes with SQLite files of their own, "
              "and no database restart", flush=True)
    with d.Deadline(TEST_BOUND_SECONDS), d.TemporaryFolder() as work:
        catalogue = os.path.join(work, "catalogue.json")
        d.make_requests(BUILD, "catalogue", COMPONENTS, catalogue)
        d.make_requests(BUILD, "body", COMPONENTS, os.path.join(work, "plain.bin"))
        bodies = os.path.join(work, "marked")
        os.mkdir(bodies)
        d.make_requests(BUILD, "body+s", COMPONENTS, bodies, "--markers", "1", str(MARKED_CHECKS))
        plain = open(os.path.join(work, "plain.bin"), "rb").read()
        marked = iter([(m, open(os.path.join(bodies, "%d.bin" % m), "rb").read())
                       for m in range(1, MARKED_CHECKS + 1)])
        versions = d.expected_versions(catalogue, COMPONENTS)

        # All the load comes from one address: the per-client limits would refuse most of it.
        with d.Deployment(BUILD, work, 2, catalogue, store, d.NO_CLIENT_LIMITS) as deployment:
            def load():
                return Load(deployment.balancer_port, plain, marked, versions)

            slow = SlowClient(deployment.balancer_port, plain)
            slow.start()
            phases = []
            killed = load()
            kill_time = run_phase("node 1 killed with SIGKILL", killed,
                                  lambda: os.kill(deployment.node_pid(1), signal.SIGKILL),
                                  lambda: deployment.start_node(1), node="node1")
            phases.append(killed.outcomes)
            stopped = load()
            run_phase("node 2 stopped with SIGTERM", stopped, lambda: deployment.stop_node(2, signal.SIGTERM),
                      lambda: deployment.start_node(2), node="node2")
            phases.append(stopped.outcomes)
            if store == "postgresql":
                restarted = load()
                run_phase("PostgreSQL restarted", restarted, lambda: deployment.postgres("stop"),
                          lambda: deployment.postgres("start"))
                phases.append(restarted.outcomes)
            slow.join()
            print("slow client: %r after %.1f s" % (slow.status_line, slow.seconds), flush=True)
            assert slow.status_line.startswith("HTTP/1.1 408") and \
                REQUEST_DEADLINE_SECONDS - 1 <= slow.seconds <= REQUEST_DEADLINE_SECONDS + 5, \
                "the slow client was not ended at the balancer's deadline"
            # SIGTERM makes each node write what it still holds before it ends.
            for k in (1, 2):
                deployment.stop_node(k, signal.SIGTERM)
            check_statistics(deployment, phases, "node1", kill_time)
    print("passed", flush=True)


if __name__ == "__main__":
    main()
