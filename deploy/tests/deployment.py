"""The reference deployment as the deployment tests use it: started and stopped with
deploy/run_local.sh in a temporary folder, and update checks posted to it and their
answers checked as the client checks them (both signatures, raw deflate, JSON entries)."""
import base64
import http.client
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import zlib

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
RUN_LOCAL = os.path.join(ROOT, "deploy", "run_local.sh")
POSTGRES_LOCAL = os.path.join(ROOT, "deploy", "postgres_local.sh")
PUBLIC_KEY = os.path.join(ROOT, "server", "dev-keys", "development-only-update-key-public.pem")
STRONG_PUBLIC_KEY = os.path.join(ROOT, "server", "dev-keys", "development-only-update-key-strong-public.pem")
STRONG_SIGNATURE_HEADER = "X-VLRAAU-Signature-ES256"
PUBLIC_URL = "http://updates.tendwell.test/au"
# The replay key make_update_request writes into every request.
REQUEST_KEY = "133790000000000000"
# The provider whose value "mark" make_update_request --marker sets.
MARKER_PROVIDER = "4D41524B455200000000000000000001"
SKIP = 77
# run_local.sh start options that lift the per-client limits, for tests whose load all
# comes from one address (127.0.0.1) and must all be answered and kept.
NO_CLIENT_LIMITS = ("--check-rate", "1000000", "--statistics-rate", "1000000", "--statistics-burst", "1000000")


def server_limit(name):
    """A constant of server/server_limits.h, so that the tests never restate one."""
    text = open(os.path.join(ROOT, "server", "server_limits.h")).read()
    return int(re.search(r"\b%s\s*=\s*(\d+)\s*;" % name, text).group(1))


def skip(reason):
    print("SKIPPED: " + reason, flush=True)
    raise SystemExit(SKIP)


def has_postgresql_backend(build):
    """Whether this build serves from PostgreSQL (db migrate) and the starter of a
    local PostgreSQL exists."""
    if not os.access(POSTGRES_LOCAL, os.X_OK):
        return False
    usage = subprocess.run([os.path.join(build, "bin", "update-server"), "--help"], capture_output=True, text=True)
    return "db migrate" in usage.stdout + usage.stderr


class Deadline:
    """Raises TimeoutError in the main thread after `seconds`, so that a stuck test
    still reaches its cleanup (ctest's own timeout would kill it without any)."""

    def __init__(self, seconds):
        self.seconds = seconds

    def __enter__(self):
        def expire(*_):
            raise TimeoutError("the test ran over its %d s bound" % self.seconds)

        signal.signal(signal.SIGALRM, expire)
        signal.alarm(self.seconds)
        return self

    def __exit__(self, *_):
        signal.alarm(0)


class Deployment:
    """N nodes behind HAProxy over one store, started by run_local.sh in `folder`
    with the further start `options`."""

    def __init__(self, build, folder, nodes, catalogue, store, options=()):
        self.build, self.dir, self.nodes = build, os.path.join(folder, "deploy"), nodes
        self.catalogue, self.store, self.options = catalogue, store, tuple(options)
        self.server = os.path.join(build, "bin", "update-server")

    def __enter__(self):
        self.run_local("start", "--nodes", str(self.nodes), "--build", self.build, "--catalogue", self.catalogue,
                       "--store", self.store, *self.options)
        settings = open(os.path.join(self.dir, "settings")).read()
        self.db_uri = re.search(r'db_uri="([^"]*)"', settings).group(1)
        self.pg_port = re.search(r'pg_port="([^"]*)"', settings).group(1)
        self.balancer_port = int(self.read("balancer.port"))
        return self

    def __exit__(self, *_):
        self.run_local("stop")

    def run_local(self, *arguments):
        result = subprocess.run([RUN_LOCAL, *arguments, "--dir", self.dir], capture_output=True, text=True,
                                timeout=120)
        if result.returncode != 0:
            raise AssertionError("run_local.sh %s failed:\n%s%s" % (arguments[0], result.stdout, result.stderr))
        return result.stdout

    def read(self, name):
        with open(os.path.join(self.dir, name)) as f:
            return f.read().strip()

    def node_pid(self, k):
        return int(self.read("node-%d.pid" % k))

    def node_port(self, k):
        return int(self.read("node-%d.port" % k))

    def node_log(self, k):
        return self.read("node-%d.log" % k)

    def stop_node(self, k, sig):
        """Sends `sig` to node k and waits (at most 15 s) until it has ended."""
        pid = self.node_pid(k)
        os.kill(pid, sig)
        for _ in range(150):
            if not runs(pid):
                return
            time.sleep(0.1)
        raise AssertionError("node %d (pid %d) still runs 15 s after signal %d" % (k, pid, sig))

    def start_node(self, k):
        self.run_local("start-node", str(k))

    def postgres(self, command):
        """deploy/postgres_local.sh start|stop on this deployment's database."""
        arguments = [POSTGRES_LOCAL, command, os.path.join(self.dir, "postgres")]
        if command == "start":
            arguments.append(self.pg_port)
        subprocess.run(arguments, check=True, capture_output=True, timeout=60)

    def psql(self, query):
        result = subprocess.run(["psql", "-X", "-At", "-v", "ON_ERROR_STOP=1", "-d", self.db_uri, "-c", query],
                                capture_output=True, text=True, timeout=30)
        if result.returncode != 0:
            raise AssertionError("psql failed: " + result.stderr)
        return result.stdout


def runs(pid):
    """Whether `pid` is a live process (a zombie has ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class TemporaryFolder:
    """A temporary folder, removed at the end (postgres_local.sh opens it to the
    database's own user)."""

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="deploy-test-")
        return self.path

    def __exit__(self, *_):
        shutil.rmtree(self.path, ignore_errors=True)


def make_requests(build, kind, count, path, *extra):
    subprocess.run([os.path.join(build, "bin", "make_update_request"), kind, str(count), path, *extra], check=True,
                   timeout=120)


def post_check(port, body, timeout=10.0, path="/au", source="127.0.0.1"):
    """Posts `body` as the host does, from the loopback address `source`; answers
    (status, headers, body). Raises what http.client raises when the answer is cut, and
    socket.timeout after `timeout`."""
    boundary = body[2:body.index(b"\r\n")].decode()
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout, source_address=(source, 0))
    try:
        connection.request("POST", path, body, {"Content-Type": "multipart/form-data; boundary=" + boundary})
        response = connection.getresponse()
        return response.status, dict(response.getheaders()), response.read()
    finally:
        connection.close()


def signature_verifies(body, header, public_key=PUBLIC_KEY):
    """RSA PKCS #1 v1.5 with SHA-1 over the exact body bytes, checked by OpenSSL with
    `public_key` (a PEM file)."""
    try:
        signature = base64.b64decode(header, validate=True)
    except (ValueError, TypeError):
        return False
    with tempfile.NamedTemporaryFile() as f:
        f.write(signature)
        f.flush()
        result = subprocess.run(["openssl", "dgst", "-sha1", "-verify", public_key, "-signature", f.name],
                                input=body, capture_output=True, timeout=30)
    return result.returncode == 0 and result.stdout.strip() == b"Verified OK"


def der_ecdsa_signature(raw):
    """The DER form (SEQUENCE of two INTEGERs) of a raw r||s signature, as OpenSSL takes it."""
    def integer(number):
        number = number.lstrip(b"\0") or b"\0"
        if number[0] & 0x80:
            number = b"\0" + number
        return b"\x02" + bytes([len(number)]) + number
    half = len(raw) // 2
    content = integer(raw[:half]) + integer(raw[half:])
    return b"\x30" + bytes([len(content)]) + content


def strong_signature_verifies(body, header, public_key=STRONG_PUBLIC_KEY):
    """ECDSA P-256 with SHA-256 over the exact body bytes, the header being standard
    Base64 of the 64 bytes r||s: checked with python3-cryptography when installed, else
    with the openssl command, against `public_key` (a PEM file)."""
    try:
        raw = base64.b64decode(header, validate=True)
    except (ValueError, TypeError):
        return False
    if len(raw) != 64:
        return False
    try:
        from cryptography.exceptions import InvalidSignature
        from cryptography.hazmat.primitives import hashes, serialization
        from cryptography.hazmat.primitives.asymmetric import ec
    except ImportError:
        with tempfile.NamedTemporaryFile() as f:
            f.write(der_ecdsa_signature(raw))
            f.flush()
            result = subprocess.run(["openssl", "dgst", "-sha256", "-verify", public_key, "-signature", f.name],
                                    input=body, capture_output=True, timeout=30)
        return result.returncode == 0 and result.stdout.strip() == b"Verified OK"
    with open(public_key, "rb") as f:
        key = serialization.load_pem_public_key(f.read())
    if not isinstance(key, ec.EllipticCurvePublicKey) or key.curve.name != "secp256r1":
        return False
    try:
        key.verify(der_ecdsa_signature(raw), body, ec.ECDSA(hashes.SHA256()))
        return True
    except InvalidSignature:
        return False


def open_answer(body):
    """The answer's JSON: one complete raw deflate stream and nothing after it."""
    inflater = zlib.decompressobj(-15)
    text = inflater.decompress(body) + inflater.flush()
    if not inflater.eof or inflater.unused_data:
        raise ValueError("not one complete raw deflate stream")
    return json.loads(text)


def answer_fault(headers, body, expected_versions, public_key=PUBLIC_KEY, strong_public_key=STRONG_PUBLIC_KEY):
    """What is wrong with a 200 answer to a make_update_request check (None: nothing).
    `expected_versions`: the catalogue's version of each requested component, in
    request order (None: not in the catalogue). The catalogue must not hold a version
    older than the request's, as make_update_request's does not. The signature must
    verify with `public_key`, and the strong signature with `strong_public_key` (the
    deployments sign with a strong key)."""
    header = next((v for k, v in headers.items() if k.lower() == "x-vlraau-signature"), None)
    if header is None:
        return "no signature header"
    if not signature_verifies(body, header, public_key):
        return "the signature does not verify"
    strong = next((v for k, v in headers.items() if k.lower() == STRONG_SIGNATURE_HEADER.lower()), None)
    if strong is None:
        return "no strong signature header"
    if not strong_signature_verifies(body, strong, strong_public_key):
        return "the strong signature does not verify"
    try:
        answer = open_answer(body)
    except ValueError as e:
        return "unreadable body: %s" % e
    if answer.get("version") != "1.1" or answer.get("key") != REQUEST_KEY + PUBLIC_URL:
        return "wrong version or key: %r %r" % (answer.get("version"), answer.get("key"))
    updates = answer.get("updates")
    if not isinstance(updates, list) or len(updates) != len(expected_versions):
        return "wrong number of entries"
    for i, (entry, version) in enumerate(zip(updates, expected_versions)):
        if entry.get("fileName") != "component%d.dll" % i or entry.get("version") != version:
            return "entry %d is %r" % (i, entry)
        state = 0 if version is None else 1 if version == entry.get("curVersion") else 2
        if entry.get("state") != state:
            return "entry %d has the wrong state: %r" % (i, entry)
    return None


def expected_versions(catalogue_path, count):
    """The catalogue's version of component0.dll ... of a check of `count` components."""
    versions = {c["fileName"]: c["version"] for c in json.load(open(catalogue_path))["components"]}
    return [versions.get("component%d.dll" % i) for i in range(count)]
