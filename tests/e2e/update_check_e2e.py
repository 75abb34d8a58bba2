#!/usr/bin/env python3
"""Update checks end to end: the real vel_upkeep.dll in the reference host under Wine,
talking over loopback HTTP to the real update server.

Usage: update_check_e2e.py WINE_RUN BIN_FOLDER UPDATE_SERVER WORK_FOLDER [unittest args]
"""
import os
import re
import shutil
import socket
import stat
import struct
import subprocess
import sys
import threading
import time
import unittest
import uuid

from host_process import run_vlhost
from http_test_support import read_request
from settings_file import settings_stream
from update_server import DEV_NEXT_STRONG_KEY, UpdateServer

WINE_RUN, BIN, SERVER, WORK = sys.argv[1:5]
HOST_NAME = "updates.tendwell.test"
PUBLIC_URL = "http://updates.tendwell.test/au"
MENU = "Check for updates..."
HOUR = 36000000000

FAILED_BOX = ("[message box] Tendwell | 0x10 | Checking for updates failed.\\nCheck console "
              "(main menu > View > Console) for details. -> ok")

CATALOGUE_OUTDATED = """{"components":[
 {"fileName":"vel_upkeep.dll","name":"Tendwell","version":"2","versionDate":"2026-12-01",
  "author":"Tendwell developers","details":"<p>Faster checks.</p>","link":"http://example.invalid/u2.zip"},
 {"fileName":"VLHOST.EXE","name":"Vellora","version":"1.0.0"},
 {"fileName":"vel_porter.dll","name":"Send to Device","version":"1.2"},
 {"fileName":"shared.dll","name":"Shared helper library","version":"9","ignoreReason":"ships with the host"}]}"""
CATALOGUE_CURRENT = """{"components":[
 {"fileName":"vel_upkeep.dll","name":"Tendwell","version":"1"},
 {"fileName":"vel_porter.dll","name":"Send to Device","version":"1.1.2"}]}"""


def now_file_time():
    return int((time.time() + 11644473600) * 10_000_000)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


INTERVAL = "7EEE13A4-654B-4C14-AFE0-6CEC024839C1"
LAST_CHECK = "B45F74A9-A965-41E6-8E81-00B2119C095D"
HIDDEN = "1FB50F4F-1BD4-4F01-B065-D227F67FDA62"
CONSENT = "89CFC434-E4FB-4707-93EC-E868D2F1614A"
PINNED = "3C1F6B2E-8D4A-4E7B-9A51-6F0D2C8B7E43"


def upkeep_stream(interval=0, last_check=0, hidden=None, consent=0, pinned=None):
    """The notifier's stored variables (the order does not matter when reading)."""
    hidden = hidden or {}
    entries = [f"hidden_updates={k}={v}" for k, v in hidden.items()] or ["hidden_updates="]
    pin = [] if pinned is None else [f"strong_signature_pinned={int(pinned)}"]
    return settings_stream(*pin, f"stats_consent={consent}", *entries, f"last_check_time={last_check}",
                           f"check_interval_hours={interval}")


def pinned_in(stream):
    """Whether a stored stream has the strong signature pinned."""
    return stream.get(PINNED, b"\0")[:1] not in (b"", b"\0")


def read_upkeep_stream(data):
    """Answers {guid text: payload} of a stored stream."""
    out, pos = {}, 0
    while pos + 20 <= len(data):
        guid = str(uuid.UUID(bytes_le=data[pos:pos + 16])).upper()
        size = struct.unpack("<I", data[pos + 16:pos + 20])[0]
        out[guid] = data[pos + 20:pos + 20 + size]
        pos += 20 + size
    return out


def read_hidden(payload):
    count, pos, result = struct.unpack("<I", payload[:4])[0], 4, {}
    for _ in range(count):
        n = struct.unpack("<I", payload[pos:pos + 4])[0]
        key = payload[pos + 4:pos + 4 + n].decode()
        pos += 4 + n
        n = struct.unpack("<I", payload[pos:pos + 4])[0]
        result[key] = payload[pos + 4:pos + 4 + n].decode()
        pos += 4 + n
    return result


class LoopbackListener:
    """A socket on a free loopback port whose connections, one at a time, go to
    `handle(connection)` on a thread of its own; every connection stays open until stop."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(5)
        self.port = self.socket.getsockname()[1]
        self.connections = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            self.connections.append(connection)
            self.handle(connection)

    def handle(self, connection):
        pass

    def stop(self):
        self.socket.close()
        for c in self.connections:
            c.close()


class StallingServer(LoopbackListener):
    """Accepts connections and never answers: a check against it ends by abort or time-out."""


class ScriptedServer(LoopbackListener):
    """Reads one request per connection and answers it with fixed bytes, then closes the
    connection ("close"), keeps it open without a word ("stall"), or resets it ("reset")."""

    def __init__(self, reply, then):
        self.reply, self.then = reply, then
        super().__init__()

    def handle(self, connection):
        read_request(connection)
        connection.sendall(self.reply)
        if self.then == "close":
            connection.shutdown(socket.SHUT_RDWR)
            connection.close()
        elif self.then == "reset":
            # A reset throws away what the client has not read yet: give it time to
            # read the head and the first bytes, so that the reset lands mid-body.
            time.sleep(1)
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            connection.close()


class ChunkingRelay(LoopbackListener):
    """Passes each request on to the update server and sends its answer back in chunks
    (Transfer-Encoding: chunked) while keeping the server's Content-Length header, which
    a chunked body makes void: the body then has no declared length of its own."""

    def __init__(self, server_port):
        self.server_port = server_port
        super().__init__()

    def handle(self, connection):
        with connection:
            head, body = read_request(connection)
            with socket.create_connection(("127.0.0.1", self.server_port)) as upstream:
                head = b"\r\n".join(line for line in head.split(b"\r\n")
                                     if not line.lower().startswith(b"connection:"))
                upstream.sendall(head + b"\r\nConnection: close\r\n\r\n" + body)
                answer = b""
                while True:
                    piece = upstream.recv(65536)
                    if not piece:
                        break
                    answer += piece
            answer_head, answer_body = answer.split(b"\r\n\r\n", 1)
            answer_head = b"\r\n".join(line for line in answer_head.split(b"\r\n")
                                        if not line.lower().startswith((b"connection:", b"keep-alive:")))
            chunks = b"".join(b"%x\r\n" % len(answer_body[i:i + 7]) + answer_body[i:i + 7] + b"\r\n"
                              for i in range(0, len(answer_body), 7))
            connection.sendall(answer_head + b"\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                               chunks + b"0\r\n\r\n")


def closed_port():
    """A loopback port that nothing listens on."""
    free = socket.socket()
    free.bind(("127.0.0.1", 0))
    port = free.getsockname()[1]
    free.close()
    return port


def run_host(profile, port, *actions, stream=None, components=None, extra=(), timeout=120, address="127.0.0.1"):
    """Runs vlhost.exe once; answers (exit code, console lines, stored notifier stream)."""
    os.makedirs(os.path.join(profile, "configuration"), exist_ok=True)
    stored = os.path.join(profile, "configuration", "vel_upkeep.dll.cfg")
    if stream is not None:
        with open(stored, "wb") as f:
            f.write(stream)
    args = [WINE_RUN, os.path.join(BIN, "vlhost.exe"), "--profile", windows_path(profile), "--hidden", "--stdout",
            "--resolve", f"{HOST_NAME}:80={address}:{port}", *extra]
    if components:
        args += ["--components", windows_path(components)]
    code, lines = run_vlhost(args + list(actions) + ["--quit"], timeout)
    with open(stored, "rb") as f:
        after = read_upkeep_stream(f.read())
    return code, lines, after


class UpdateCheckTests(unittest.TestCase):
    counter = 0

    def profile(self):
        UpdateCheckTests.counter += 1
        path = os.path.join(WORK, f"profile-{UpdateCheckTests.counter}")
        shutil.rmtree(path, ignore_errors=True)
        return path

    def server(self, catalogue=CATALOGUE_OUTDATED, fault=None, message=None, **options):
        UpdateCheckTests.counter += 1
        extra = (["--test-fault", fault] if fault else []) + (["--message", message] if message else [])
        s = UpdateServer(SERVER, os.path.join(WORK, f"server-{UpdateCheckTests.counter}"), catalogue=catalogue,
                         public_url=PUBLIC_URL, extra=extra, **options)
        self.addCleanup(s.stop)
        return s

    def manual_check(self, server_port, stream, *answers, wait_for="[Autoupdate] ", extra=(), address="127.0.0.1"):
        answer_args = [a for answer in answers for a in ("--answer", answer)]
        return run_host(self.profile(), server_port, "--menu", MENU, "--wait-console", wait_for,
                        stream=stream, extra=answer_args + ["--script-dialogs", *extra], address=address)

    def assert_line(self, lines, line):
        self.assertIn(line, lines, "\n".join(lines))

    def checks_in(self, lines):
        return [line for line in lines if line.startswith("[Autoupdate] ")]

    def test_manual_check_summaries(self):
        server = self.server()
        cases = [
            ({}, "[Autoupdate] 2 updated component(s) found.", {}),
            ({"vel_upkeep.dll": "2"}, "[Autoupdate] 2 updated component(s) found, 1 hidden.", {"vel_upkeep.dll": "2"}),
            ({"vel_upkeep.dll": "1.9", "gone.dll": "1"},
             "[Autoupdate] 2 updated component(s) found. 2 hidden update(s) no longer offered were removed.", {}),
        ]
        for hidden, line, kept in cases:
            with self.subTest(hidden=hidden):
                started = now_file_time()
                code, lines, after = self.manual_check(server.port, upkeep_stream(hidden=hidden))
                self.assertEqual(0, code)
                self.assertEqual([line], self.checks_in(lines))
                self.assertEqual(kept, read_hidden(after[HIDDEN]))
                # A manual check opens the list in front of the user, which counts as the
                # check being seen: the time taken when the list opened is recorded.
                recorded = struct.unpack("<Q", after[LAST_CHECK])[0]
                self.assertLessEqual(started - 10_000_000, recorded)
                self.assertLessEqual(recorded, now_file_time() + 10_000_000)

    def test_nothing_to_show_asks_and_records_the_check(self):
        cases = [
            (CATALOGUE_OUTDATED, {"vel_upkeep.dll": "2", "vel_porter.dll": "1.2"},
             "[Autoupdate] 2 updated component(s) found, all hidden.",
             "[message box] Tendwell | 0x144 | All components are either up to date, not known by the server, or you "
             "have hidden the new versions previously, so there is nothing to show.\\nWould you like to see the full "
             "components list anyway? -> no"),
            (CATALOGUE_CURRENT, {}, "[Autoupdate] No updated components were found.",
             "[message box] Tendwell | 0x144 | All components are up to date or not known by the server, so there is "
             "nothing to show.\\nWould you like to see the full components list anyway? -> no"),
        ]
        for catalogue, hidden, line, question in cases:
            with self.subTest(line=line):
                server = self.server(catalogue)
                before = now_file_time()
                code, lines, after = self.manual_check(server.port, upkeep_stream(hidden=hidden), "no")
                self.assertEqual([line], self.checks_in(lines))
                self.assert_line(lines, question)
                self.assertGreaterEqual(struct.unpack("<Q", after[LAST_CHECK])[0], before - HOUR)

    def test_server_message_is_shown(self):
        server = self.server(message="Maintenance tonight.")
        code, lines, _ = self.manual_check(server.port, upkeep_stream(), wait_for="[message box]")
        self.assert_line(lines, "[message box] Tendwell | 0x30 | The server sent you an additional message:\\n\\n"
                                "Maintenance tonight. -> ok")

    def test_message_that_is_not_a_text_is_left_out(self):
        # A signed answer whose "message" is a number: the rest of the answer is used,
        # one console line says why no message is shown, and nothing fails.
        server = self.server(fault="message-not-text")
        line = "[Autoupdate] The server's message is not a text; it is left out."
        code, lines, _ = self.manual_check(server.port, upkeep_stream(), wait_for=line)
        self.assert_line(lines, line)
        self.assert_line(lines, "[Autoupdate] 2 updated component(s) found.")
        self.assertEqual([], [l for l in lines if "failed" in l or "additional message" in l], "\n".join(lines))

    def test_refused_answers(self):
        cases = [
            ("altered-body", "[Autoupdate] I/O error: Invalid content signature."),
            ("no-signature", "[Autoupdate] I/O error: Content signature not found."),
            ("short-signature", "[Autoupdate] I/O error: Invalid content signature."),
            ("key-without-url", "[Autoupdate] I/O error: Invalid content key."),
            ("version-0.9", "[Autoupdate] Invalid version - client too new?"),
            ("version-2.0", "[Autoupdate] Invalid version - client too old, update."),
            ("entry-state-4", "[Autoupdate] Data processing error: Invalid entry state."),
            ("http-500", "[Autoupdate] I/O error: HTTP error 500 Internal Server Error"),
        ]
        for fault, line in cases:
            with self.subTest(fault=fault):
                server = self.server(fault=fault)
                # The failure box follows the console line, when the main thread has the check back.
                code, lines, after = self.manual_check(server.port, upkeep_stream(), wait_for="[message box]")
                checks = self.checks_in(lines)
                if isinstance(line, re.Pattern):
                    self.assertEqual(1, len(checks), checks)
                    self.assertRegex(checks[0], line)
                else:
                    self.assertEqual([line], checks)
                self.assert_line(lines, FAILED_BOX)
                self.assertEqual(0, struct.unpack("<Q", after[LAST_CHECK])[0])

    def test_answer_signed_with_another_key_is_refused(self):
        keys = os.path.join(WORK, "other-key")
        shutil.rmtree(keys, ignore_errors=True)
        os.makedirs(keys)
        subprocess.run([SERVER, "keygen", "--out", keys, "--prefix", "other"], check=True, capture_output=True)
        server = self.server(key=os.path.join(keys, "other-private.pem"))
        code, lines, _ = self.manual_check(server.port, upkeep_stream())
        self.assertEqual(["[Autoupdate] I/O error: Invalid content signature."], self.checks_in(lines))

    def test_strong_signature(self):
        # Each case: the server's strong key and fault, whether the strong signature was
        # pinned before, the check's line, and whether it is pinned after.
        found = "[Autoupdate] 2 updated component(s) found."
        invalid = "[Autoupdate] I/O error: Invalid strong content signature."
        not_found = "[Autoupdate] I/O error: Strong content signature not found."
        cases = [
            ("valid", {}, False, found, True),
            ("valid, pinned", {}, True, found, True),
            # The build carries a second strong key, so servers can change to it.
            ("made with the next embedded strong key, pinned", {"strong_key": DEV_NEXT_STRONG_KEY}, True, found,
             True),
            ("invalid", {"fault": "strong-bad-signature"}, False, invalid, False),
            ("made with another strong key", {"fault": "strong-other-key"}, False, invalid, False),
            ("header present but malformed", {"fault": "strong-malformed"}, False, invalid, False),
            ("invalid, pinned", {"fault": "strong-bad-signature"}, True, invalid, True),
            ("missing before pinning", {"strong_key": None}, False, found, False),
            ("left out before pinning", {"fault": "strong-missing"}, False, found, False),
            ("missing after pinning", {"strong_key": None}, True, not_found, True),
            ("left out after pinning", {"fault": "strong-missing"}, True, not_found, True),
        ]
        for what, server_options, pinned_before, line, pinned_after in cases:
            with self.subTest(what=what):
                server = self.server(**server_options)
                # A refusal's failure box follows its console line.
                code, lines, after = self.manual_check(server.port, upkeep_stream(pinned=pinned_before),
                                                       wait_for=line if line == found else "[message box]")
                self.assertEqual([line], self.checks_in(lines))
                self.assertEqual(pinned_after, pinned_in(after))
                if line != found:
                    self.assert_line(lines, FAILED_BOX)

    def test_pin_survives_a_restart_and_a_damaged_configuration(self):
        profile = self.profile()
        strong = self.server()
        weak = self.server(strong_key=None)
        stored = os.path.join(profile, "configuration", "vel_upkeep.dll.cfg")
        checks = ["--menu", MENU, "--wait-console", "[Autoupdate] ", "--script-dialogs"]
        # First run: the strong signature verifies and is pinned; the host saves it.
        code, lines, after = run_host(profile, strong.port, *checks, stream=upkeep_stream())
        self.assertEqual(["[Autoupdate] 2 updated component(s) found."], self.checks_in(lines))
        self.assertTrue(pinned_in(after))
        # Next run, loaded from the saved configuration: a server without the strong
        # signature is refused.
        code, lines, _ = run_host(profile, weak.port, *checks)
        self.assertEqual(["[Autoupdate] I/O error: Strong content signature not found."], self.checks_in(lines))
        # A configuration damaged after the pin (the last record's length runs past the
        # end): the host reports the damage, the pin read before it holds.
        with open(stored, "rb") as f:
            data = bytearray(f.read())
        self.assertEqual(PINNED, str(uuid.UUID(bytes_le=bytes(data[:16]))).upper(), "the pin is stored first")
        last = 0
        while last + 20 + struct.unpack("<I", data[last + 16:last + 20])[0] < len(data):
            last += 20 + struct.unpack("<I", data[last + 16:last + 20])[0]
        self.assertGreater(last, 0)
        data[last + 16:last + 20] = struct.pack("<I", 0x7FFFFFFF)
        with open(stored, "wb") as f:
            f.write(data)
        code, lines, _ = run_host(profile, weak.port, *checks)
        self.assertTrue(any(line.startswith("Configuration of vel_upkeep.dll is damaged") for line in lines),
                        "\n".join(lines))
        self.assertEqual(["[Autoupdate] I/O error: Strong content signature not found."], self.checks_in(lines))
        # A pin record whose value is damaged (no byte) loses the pin, as a new
        # installation has none: answers are taken as before, and the next strong
        # signature pins again.
        with open(stored, "rb") as f:
            data = f.read()
        self.assertEqual(1, struct.unpack("<I", data[16:20])[0])
        with open(stored, "wb") as f:
            f.write(data[:16] + struct.pack("<I", 0) + data[21:])
        code, lines, after = run_host(profile, weak.port, *checks)
        self.assertEqual(["[Autoupdate] 2 updated component(s) found."], self.checks_in(lines))
        self.assertFalse(pinned_in(after))
        code, lines, after = run_host(profile, strong.port, *checks)
        self.assertTrue(pinned_in(after))

    def test_build_that_requires_the_strong_signature_from_the_start(self):
        components = os.path.join(BIN, "components-strong-required")
        self.assertTrue(os.path.exists(os.path.join(components, "vel_upkeep.dll")), components)
        cases = [
            ("server without a strong key", {"strong_key": None},
             "[Autoupdate] I/O error: Strong content signature not found.", False),
            ("strong signature left out", {"fault": "strong-missing"},
             "[Autoupdate] I/O error: Strong content signature not found.", False),
            ("strong signature valid", {}, "[Autoupdate] 1 updated component(s) found.", True),
        ]
        for what, server_options, line, pinned_after in cases:
            with self.subTest(what=what):
                server = self.server(**server_options)
                code, lines, after = run_host(self.profile(), server.port, "--menu", MENU, "--wait-console",
                                              "[Autoupdate] ", "--script-dialogs", stream=upkeep_stream(),
                                              components=components)
                self.assertEqual([line], self.checks_in(lines))
                self.assertEqual(pinned_after, pinned_in(after))

    def test_answers_that_do_not_match_the_request(self):
        # The request names the host, its helper library and both components; each fault
        # answers a request that differs from it. The replay key and both signatures are valid.
        prefix = re.escape("[Autoupdate] Data processing error: ")
        cases = [
            ("entry-other-file", prefix + r'Update entry 1 \("[^"]+x" [^)]+\) is not a component of the request\.'),
            ("entry-other-version",
             prefix + r'Update entry 1 \("[^"]+" [^)]+\) is not a component of the request\.'),
            ("entry-extra",
             prefix + r'Update entry 5 \("extra_component\.dll" [^)]+\) is not a component of the request\.'),
            ("entry-missing", prefix + r'The answer has no entry for the component "[^"]+" [^ ]+ of the request\.'),
        ]
        for fault, pattern in cases:
            with self.subTest(fault=fault):
                server = self.server(fault=fault)
                code, lines, after = self.manual_check(server.port, upkeep_stream(), wait_for="[message box]")
                checks = self.checks_in(lines)
                self.assertEqual(1, len(checks), checks)
                self.assertRegex(checks[0], "^" + pattern + "$")
                self.assert_line(lines, FAILED_BOX)
                self.assertEqual(0, struct.unpack("<Q", after[LAST_CHECK])[0])

    def test_server_down(self):
        code, lines, _ = self.manual_check(closed_port(), upkeep_stream(), wait_for="[message box]")
        self.assertEqual([f"[Autoupdate] I/O error: HTTP request to {PUBLIC_URL} failed: could not connect to the server"],
                         self.checks_in(lines))
        self.assert_line(lines, FAILED_BOX)

    def test_transfer_failures_say_what_happened(self):
        # A signature of valid form, so the notifier goes on to read the body.
        head = b"HTTP/1.1 200 OK\r\nX-VLRAAU-Signature: AAAA\r\nContent-Length: 100\r\n\r\n"
        request_failed = f"[Autoupdate] I/O error: HTTP request to {PUBLIC_URL} failed: "
        reading_failed = "[Autoupdate] I/O error: Reading the HTTP response failed: "
        # The time-out is lowered to keep the test short; the message states it.
        timeout = ["--http-timeout", "1500"]
        cases = [
            ("body shorter than its length", lambda: ScriptedServer(head + b"x" * 40, "close"), (),
             reading_failed + "the connection closed after 40 of 100 bytes"),
            # Whether the bytes before a reset reach the reader is up to the socket layer.
            ("body reset halfway", lambda: ScriptedServer(head + b"x" * 40, "reset"), (),
             re.compile(re.escape(reading_failed) + "the connection closed after (0|40) of 100 bytes")),
            ("no answer", StallingServer, timeout, request_failed + "the server did not answer within 1.5 s"),
            ("body stalls", lambda: ScriptedServer(head + b"x" * 40, "stall"), timeout,
             reading_failed + "the server sent nothing more within 1.5 s"),
            ("not HTTP", lambda: ScriptedServer(b"\x00\x01 hello\r\n\r\n", "close"), (),
             request_failed + "the server's response is not valid HTTP"),
        ]
        for what, make_server, extra, line in cases:
            with self.subTest(what=what):
                server = make_server()
                self.addCleanup(server.stop)
                code, lines, after = self.manual_check(server.port, upkeep_stream(), wait_for="[message box]",
                                                       extra=extra)
                checks = self.checks_in(lines)
                if isinstance(line, re.Pattern):
                    self.assertEqual(1, len(checks), checks)
                    self.assertRegex(checks[0], line)
                else:
                    self.assertEqual([line], checks)
                self.assert_line(lines, FAILED_BOX)
                self.assertEqual(0, struct.unpack("<Q", after[LAST_CHECK])[0])

    def test_unresolvable_server_name(self):
        # "invalid" is a top-level domain that never resolves.
        code, lines, _ = self.manual_check(80, upkeep_stream(), wait_for="[message box]", address="nowhere.invalid")
        self.assertEqual([f"[Autoupdate] I/O error: HTTP request to {PUBLIC_URL} failed: "
                          "the server's name could not be resolved"], self.checks_in(lines))

    def test_answer_in_chunks_is_read_whole(self):
        server = self.server()
        relay = ChunkingRelay(server.port)
        self.addCleanup(relay.stop)
        code, lines, _ = self.manual_check(relay.port, upkeep_stream())
        self.assertEqual(["[Autoupdate] 2 updated component(s) found."], self.checks_in(lines))

    def test_answer_inflating_to_ten_times_its_size_is_accepted(self):
        server = self.server(fault="inflate-padding")
        code, lines, _ = self.manual_check(server.port, upkeep_stream())
        self.assertEqual(["[Autoupdate] 2 updated component(s) found."], self.checks_in(lines))

    def test_menu_entry_while_a_check_runs(self):
        server = self.server()
        code, lines, _ = run_host(self.profile(), server.port, "--menu-state", MENU, "--menu", MENU, "--menu-state",
                                  MENU, "--menu", MENU, "--wait-console", "[Autoupdate] ", "--menu-state", MENU,
                                  stream=upkeep_stream())
        menu_lines = [line for line in lines if line.startswith("Menu: ")]
        self.assertEqual(["Menu: Check for updates... [enabled]",
                          "Menu: Check for updates... (in progress) [disabled]",
                          "Menu: Check for updates... [enabled]"], menu_lines)
        # Picking the entry again during the check started nothing.
        self.assertEqual(1, server.requests())

    def test_automatic_check_decisions(self):
        now = now_file_time()
        cases = [
            ("never", upkeep_stream(interval=0), False),
            ("no check yet", upkeep_stream(interval=24), True),
            ("due", upkeep_stream(interval=24, last_check=now - 25 * HOUR), True),
            ("not due", upkeep_stream(interval=24, last_check=now - HOUR), False),
            ("last check in the future", upkeep_stream(interval=24, last_check=now + HOUR), True),
        ]
        server = self.server(CATALOGUE_CURRENT)
        for what, stream, due in cases:
            with self.subTest(what=what):
                before = server.requests()
                wait = ["--wait-console", "[Autoupdate] "] if due else ["--wait", "2000"]
                code, lines, after = run_host(self.profile(), server.port, *wait, stream=stream,
                                              extra=["--script-dialogs"])
                self.assertEqual(0, code, "\n".join(lines))
                if due:
                    self.assertEqual(["[Autoupdate] No updated components were found."], self.checks_in(lines))
                    # An automatic check asks nothing and records itself.
                    self.assertFalse([line for line in lines if line.startswith("[message box]")])
                    self.assertGreater(struct.unpack("<Q", after[LAST_CHECK])[0], now - HOUR)
                else:
                    self.assertEqual([], self.checks_in(lines))
                self.assertEqual(before + (1 if due else 0), server.requests())

    def test_skip_flag_skips_the_start_up_work(self):
        server = self.server(CATALOGUE_CURRENT)
        code, lines, _ = run_host(self.profile(), server.port, "--wait", "2000", stream=upkeep_stream(interval=24),
                                  extra=["--skip-startup"])
        self.assertEqual([], self.checks_in(lines))
        self.assertEqual(0, server.requests())

    def test_read_only_component_file_disables_periodic_checks(self):
        components = os.path.join(WORK, "read-only-components")
        shutil.rmtree(components, ignore_errors=True)
        shutil.copytree(os.path.join(BIN, "components"), components)
        upkeep = os.path.join(components, "vel_upkeep.dll")
        os.chmod(upkeep, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        server = self.server()
        code, lines, _ = run_host(self.profile(), server.port, "--wait", "1500", "--menu", MENU, "--wait-console",
                                  "[Autoupdate] 2", stream=upkeep_stream(interval=24), components=components)
        self.assertEqual(["[Autoupdate] Component file is read-only, periodic automatic updating is disabled.",
                          "[Autoupdate] 2 updated component(s) found."], self.checks_in(lines))
        self.assertEqual(1, server.requests())

    def test_stopping_the_host_aborts_a_running_check(self):
        stalling = StallingServer()
        self.addCleanup(stalling.stop)
        started = time.monotonic()
        code, lines, after = run_host(self.profile(), stalling.port, "--menu", MENU, "--wait", "1000",
                                      stream=upkeep_stream(), extra=["--script-dialogs"])
        self.assertEqual(0, code)
        self.assertEqual(["[Autoupdate] User abort"], self.checks_in(lines))
        self.assertLess(time.monotonic() - started, 25)
        self.assertEqual(0, struct.unpack("<Q", after[LAST_CHECK])[0])


if __name__ == "__main__":
    os.makedirs(WORK, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + sys.argv[5:], verbosity=2)
