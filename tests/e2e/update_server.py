"""The real update server for Python tests: the one way they start it.

UpdateServer(program, folder, catalogue=...) imports the catalogue text into
folder/catalogue.db and serves it; UpdateServer(program, folder, db=...) serves a
database made beforehand. It signs with the development keys unless `key` or
`strong_key` names others (strong_key=None: a server without a strong key). Either waits until the server listens; `port` is its port,
`log()` its output so far (folder/server.log), `stop()` ends it and answers the log."""
import os
import subprocess
import time

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
DEV_KEY = os.path.join(ROOT, "server", "dev-keys", "development-only-update-key-private.pem")
DEV_STRONG_KEY = os.path.join(ROOT, "server", "dev-keys", "development-only-update-key-strong-private.pem")
# The second strong key test builds embed (a rotation's next key).
DEV_NEXT_STRONG_KEY = os.path.join(ROOT, "server", "dev-keys", "development-only-update-key-strong-next-private.pem")
PUBLIC_URL = "http://updates.tendwell.test/au"


class UpdateServer:
    def __init__(self, program, folder, catalogue=None, db=None, key=DEV_KEY, strong_key=DEV_STRONG_KEY,
                 public_url=PUBLIC_URL, port=0, extra=(), seconds=10):
        os.makedirs(folder, exist_ok=True)
        self.log_path = os.path.join(folder, "server.log")
        if catalogue is not None:
            db = os.path.join(folder, "catalogue.db")
            # Files of an earlier run must not pass for this one's.
            if os.path.exists(db):
                os.remove(db)
            catalogue_path = os.path.join(folder, "catalogue.json")
            with open(catalogue_path, "w") as f:
                f.write(catalogue)
            subprocess.run([program, "catalogue", "import", "--db", db, "--from", catalogue_path], check=True,
                           capture_output=True)
        self.db = db
        strong = ["--strong-key", strong_key] if strong_key else []
        with open(self.log_path, "w") as log:
            self.process = subprocess.Popen([program, "serve", "--db", db, "--key", key, *strong,
                                             "--public-url", public_url, "--port", str(port), *extra],
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        self.port = self._wait_until_listening(seconds)

    def _wait_until_listening(self, seconds):
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            for line in self.log().splitlines():
                if '"event":"listening"' in line and '"detail":"127.0.0.1:' in line:
                    return int(line.split('"detail":"127.0.0.1:')[1].split(",")[0])
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        self.process.kill()
        self.process.wait()
        raise RuntimeError("the update server did not start:\n" + self.log())

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def requests(self):
        """How many update checks (POST /au) it has logged."""
        return self.log().count('"path":"/au"')

    def stop(self):
        """Ends the server (SIGTERM: it writes what it queued first); answers its log."""
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return self.log()
