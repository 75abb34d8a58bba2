#!/usr/bin/env python3
"""Per-client limits and access of the reference deployment (deploy/run_local.sh:
PostgreSQL, one update-server node, HAProxy), played from several loopback addresses
(Linux routes all of 127.0.0.0/8 to the loopback):
  - /metrics and /health through the balancer are answered to the operator's addresses
    only (127.0.0.1 by default), 403 to any other however the path is written;
  - the balancer takes at most --check-rate checks a minute from one client address
    (429 beyond), while another address is answered;
  - the node keeps at most --statistics-burst records of one client address, told the
    client by the balancer: the checks beyond are answered, their records dropped and
    counted, and another client behind the same balancer keeps its records;
  - the database refuses a connection without the password (over TCP or the socket, or
    with a wrong one) and accepts the URI that names the password file.
One node, so that its buckets see every check. Without the PostgreSQL backend the node
keeps SQLite files and the database part is left out.

Usage: limits_test.py BUILD_DIR     (exits 77 when it cannot run here)
"""
import http.client
import os
import re
import shutil
import stat
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deployment as d  # noqa: E402

BUILD = os.path.realpath(sys.argv[1])
COMPONENTS = 5
# Six checks a minute per address at the balancer; two records at once, then one a
# minute, per client at the node: nothing refills while the test runs.
CHECK_RATE = 6
STATISTICS_BURST = 2
LIMITS = ("--check-rate", str(CHECK_RATE), "--statistics-burst", str(STATISTICS_BURST), "--statistics-rate", "1")
OPERATOR, CLIENT, OTHER_CLIENT = "127.0.0.1", "127.0.0.2", "127.0.0.3"
TEST_BOUND_SECONDS = 150


def get(port, path, source, method="GET"):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10, source_address=(source, 0))
    try:
        connection.request(method, path)
        response = connection.getresponse()
        return response.status, response.read().decode(errors="replace")
    finally:
        connection.close()


def metric(page, series):
    match = re.search(r"^%s (\d+)$" % re.escape(series), page, re.MULTILINE)
    return int(match.group(1)) if match else None


def records(port, outcome):
    status, page = get(port, "/metrics", OPERATOR)
    assert status == 200, "the operator cannot read /metrics: %d" % status
    return metric(page, 'update_server_statistics_records_total{outcome="%s"}' % outcome)


def check_operator_paths(port):
    cases = [
        (OPERATOR, "GET", "/metrics", 200),
        (OPERATOR, "GET", "/health", 200),
        (CLIENT, "GET", "/metrics", 403),
        (CLIENT, "HEAD", "/metrics", 403),
        (CLIENT, "GET", "/health", 403),
        (CLIENT, "GET", "/metrics?format=text", 403),
        (CLIENT, "GET", "/%6Detrics", 403),  # the node decodes it to /metrics
        (CLIENT, "GET", "/%68ealth", 403),
        (CLIENT, "GET", "/stats", 200),  # the public page stays public
    ]
    for source, method, path, expected in cases:
        status, _ = get(port, path, source, method)
        assert status == expected, "%s %s from %s: %d, not %d" % (method, path, source, status, expected)
    print("operator paths: %d cases as expected" % len(cases), flush=True)


def check_rates(deployment, body, versions):
    port, node = deployment.balancer_port, deployment.node_port(1)
    statuses = []
    for _ in range(CHECK_RATE + 3):
        status, headers, answer = d.post_check(port, body, source=CLIENT)
        statuses.append(status)
        if status == 200:
            fault = d.answer_fault(headers, answer, versions)
            assert fault is None, "a check within the rate was answered wrongly: " + fault
    assert statuses == [200] * CHECK_RATE + [429] * 3, "checks from one address: %r" % statuses
    for _ in range(2):
        status, _, _ = d.post_check(port, body, source=OTHER_CLIENT)
        assert status == 200, "another address was answered %d" % status
    # The node saw CHECK_RATE checks of CLIENT and kept STATISTICS_BURST of their
    # records; both of OTHER_CLIENT's were kept (a node that took the balancer's address
    # for the client's would have limited those too).
    expected_stored = STATISTICS_BURST + 2
    limited = CHECK_RATE - STATISTICS_BURST
    end = time.monotonic() + 20
    while records(node, "stored") != expected_stored and time.monotonic() < end:
        time.sleep(0.2)
    assert records(node, "stored") == expected_stored, "stored: %r" % records(node, "stored")
    assert records(node, "limited") == limited, "limited: %r" % records(node, "limited")
    print("rates: one address answered %d then refused %d at the balancer; the node kept %d records "
          "and limited %d" % (CHECK_RATE, 3, expected_stored, limited), flush=True)


def psql(arguments, environment):
    result = subprocess.run(["psql", "-X", "-At", "-w", *arguments, "-c", "SELECT 1"], capture_output=True,
                            text=True, timeout=30, env=environment, stdin=subprocess.DEVNULL)
    return result.returncode, result.stdout.strip(), result.stderr.strip()


def check_database_authentication(deployment, work):
    uri = urllib.parse.urlsplit(deployment.db_uri)
    passfile = urllib.parse.parse_qs(uri.query)["passfile"][0]
    folder = os.path.dirname(passfile)
    assert stat.S_IMODE(os.stat(passfile).st_mode) == 0o600, "the password file is not 0600"
    assert stat.S_IMODE(os.stat(folder).st_mode) == 0o700, "the database's folder is not 0700"
    # No password from anywhere but what each case gives: no ~/.pgpass, no PGPASSWORD.
    bare = {k: v for k, v in os.environ.items() if not k.startswith("PG")}
    bare["HOME"] = work
    bare["PGPASSFILE"] = os.path.join(work, "no-such-passfile")
    tcp = ["-h", "127.0.0.1", "-p", deployment.pg_port, "-U", "postgres", "-d", "updates"]
    socket = ["-h", folder, "-p", deployment.pg_port, "-U", "postgres", "-d", "updates"]
    cases = [
        ("no password over TCP", tcp, {}, False),
        ("no password over the socket", socket, {}, False),
        ("a wrong password", tcp, {"PGPASSWORD": "not-the-password"}, False),
        ("another role", ["-h", "127.0.0.1", "-p", deployment.pg_port, "-U", "updates", "-d", "updates"], {}, False),
        ("the URI with its password file", ["-d", deployment.db_uri], {}, True),
    ]
    for name, arguments, extra, accepted in cases:
        code, out, err = psql(arguments, {**bare, **extra})
        if accepted:
            assert code == 0 and out == "1", "%s: refused: %s" % (name, err)
        else:
            assert code != 0 and out != "1", "%s: accepted" % name
            assert "password" in err or "authentication" in err, "%s: refused for another reason: %s" % (name, err)
    print("database: %d connections as expected" % len(cases), flush=True)


def main():
    if not os.access(os.path.join(BUILD, "bin", "make_update_request"), os.X_OK):
        d.skip("build make_update_request and update-server first")
    if not shutil.which("haproxy"):
        d.skip("haproxy is not installed (scripts/setup.sh installs it)")
    store = "postgresql" if d.has_postgresql_backend(BUILD) else "sqlite"
    with d.Deadline(TEST_BOUND_SECONDS), d.TemporaryFolder() as work:
        catalogue = os.path.join(work, "catalogue.json")
        d.make_requests(BUILD, "catalogue", COMPONENTS, catalogue)
        d.make_requests(BUILD, "body+s", COMPONENTS, os.path.join(work, "body.bin"))
        body = open(os.path.join(work, "body.bin"), "rb").read()
        with d.Deployment(BUILD, work, 1, catalogue, store, LIMITS) as deployment:
            check_operator_paths(deployment.balancer_port)
            check_rates(deployment, body, d.expected_versions(catalogue, COMPONENTS))
            if store == "postgresql":
                check_database_authentication(deployment, work)
            else:
                print("database: left out (no PostgreSQL backend in this build)", flush=True)
    print("passed", flush=True)


if __name__ == "__main__":
    main()
