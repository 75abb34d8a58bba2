#!/usr/bin/python3
"""Send to Device's conversion stage as a user meets it: vlhost.exe with vel_porter
converting WAVs with the real lame (through the project's launcher) with several
encoders at once, its progress window cancelled by the host's scripted press, and the
faults of the stage: the encoder killed in the middle of a track, the encoder exiting
with an error, the temporary folder full. The test watches the Linux lame processes
that the run starts (those reading files in this build's Wine prefix): it holds them
(SIGSTOP) to see encoders side by side or to cancel while they run, kills one, and
checks that none is left afterwards.

Usage: send_to_device_conversion_e2e.py WINE_RUN BIN_DIR WORK_DIR [unittest args]
ConversionSmoke runs only when named (the 32-bit smoke suite does). Runs with
Debian's /usr/bin/python3, which has python3-mutagen."""

import contextlib
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from audio_fixtures import decode_mp3, read_tags, tag_file, windows_path, write_tone_wav  # noqa: E402
from host_process import run_vlhost  # noqa: E402
from porter_config import encoder_in_prefix, porter_stream, wine_prefix_of  # noqa: E402
from small_drive import SmallDrive  # noqa: E402

WINE_RUN, BIN, WORK = sys.argv[1:4]
del sys.argv[1:4]

PREFIX = wine_prefix_of(WINE_RUN)
ENCODER = '"c:\\program files\\Vellora\\lame.exe"'
MP3_FRAME = 1152
# The variable that forces vel_porter's number of encoders at once.
ENCODERS_VARIABLE = "VL_PORTER_ENCODERS"
# A press that finds no window: the host tries it for 10 s (100 tries, 100 ms apart)
# before the next press, which so comes while the encoders run.
DELAYING_PRESS = "No such window|Wait"


def audio_digest(path):
    """SHA-256 of a WAV file's audio data (its frames), whatever its tags."""
    with wave.open(path, "rb") as w:
        return hashlib.sha256(w.readframes(w.getnframes())).hexdigest()


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_long_tone(path, seconds, channels=2):
    """A tone WAV of whole seconds, quickly: one second repeated (the tones have whole
    periods in a second)."""
    one = path + ".one.wav"
    write_tone_wav(one, 1.0, channels=channels)
    with wave.open(one, "rb") as w:
        params, frames = w.getparams(), w.readframes(w.getnframes())
    os.remove(one)
    with wave.open(path, "wb") as out:
        out.setparams(params)
        out.writeframes(frames * int(seconds))


def prefix_path(windows):
    """The Linux path of a C: path inside the Wine prefix."""
    assert windows[:3].upper() == "C:\\", windows
    return os.path.join(PREFIX, "drive_c", *windows[3:].split("\\"))


# The processes that were there before the host started, by pid: none of them is, or
# will become, one of its encoders. Only the others are looked at (a look at /proc
# must be quick: the encoder of a short track lives a fraction of a second).
_OTHER_PROCESSES = set()


def lame_processes():
    """{pid: argv} of the Linux lame processes that work on files of this prefix."""
    found = {}
    pids = {int(p) for p in os.listdir("/proc") if p.isdigit()}
    _OTHER_PROCESSES.intersection_update(pids)
    for pid in pids - _OTHER_PROCESSES:
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                argv = [a.decode(errors="replace") for a in f.read().split(b"\0") if a]
            if not argv or os.path.basename(argv[0]) != "lame":
                continue
            with open(f"/proc/{pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        if state != "Z" and any(PREFIX in a or "vl-small-drive-" in a for a in argv[1:]):
            found[pid] = argv
    return found


class LameWatcher(threading.Thread):
    """Watches the run's lame processes while the host runs. `hold_until` encoders seen
    at once: holds each one it sees (SIGSTOP) until that many are held, then lets them
    all go (0: never holds; None: holds them for good). `kill_first`: kills the first
    encoder once its MP3 has some frames (in the middle of its track). An encoder is
    seen for sure only when it runs longer than a look at /proc takes: tracks of 20 s and
    more. `hold_later`: the encoders that start after those were let go are held for
    good (a later run to cancel)."""

    def __init__(self, hold_until=0, kill_first=False, picture=None, hold_later=False, hold_limit_s=60):
        super().__init__(daemon=True)
        # The next encoder comes after the next track's decoding: minutes under the
        # emulated 32-bit Wine on a busy machine.
        self.hold_limit_s = hold_limit_s
        self.hold_until, self.kill_first, self.picture = hold_until, kill_first, picture
        self.hold_later = hold_later
        self.picture_taken = False
        self.seen, self.most_at_once, self.killed = set(), 0, None
        self.held, self.released, self.held_since = set(), False, None
        self.stop = threading.Event()

    def run(self):
        while not self.stop.is_set():
            running = lame_processes()
            self.seen |= set(running)
            self.most_at_once = max(self.most_at_once, len(running))
            for pid, argv in running.items():
                if self.kill_first and self.killed is None:
                    self.kill_in_the_middle(pid, argv[-1])
                elif pid not in self.held and (
                        (self.hold_until is None or self.hold_until > 0) and not self.released or self.hold_later):
                    self.signal(pid, signal.SIGSTOP)
                    self.held.add(pid)
                    self.held_since = self.held_since or time.monotonic()
            if self.picture and not self.picture_taken and len(self.held & set(running)) >= 2:
                self.picture_taken = take_window_picture("Send to Device", self.picture)
            # Held too long (an encoder ended unseen): let them go, the test's count fails.
            waited_out = self.held_since is not None and time.monotonic() - self.held_since > self.hold_limit_s
            if self.hold_until and not self.released and (
                    len(self.held & set(running)) >= self.hold_until or waited_out):
                for pid in self.held:
                    self.signal(pid, signal.SIGCONT)
                self.released = True
            time.sleep(0.005)

    def kill_in_the_middle(self, pid, output):
        self.signal(pid, signal.SIGSTOP)
        for _ in range(2000):
            if os.path.exists(output) and os.path.getsize(output) > 4096:
                break
            self.signal(pid, signal.SIGCONT)
            time.sleep(0.002)
            self.signal(pid, signal.SIGSTOP)
        self.signal(pid, signal.SIGKILL)
        self.killed = (pid, os.path.getsize(output) if os.path.exists(output) else 0)

    @staticmethod
    def signal(pid, number):
        with contextlib.suppress(ProcessLookupError):
            os.kill(pid, number)

    def __enter__(self):
        # Every process there now, but encoders left by an earlier run.
        _OTHER_PROCESSES.clear()
        left = lame_processes()
        _OTHER_PROCESSES.update(int(p) for p in os.listdir("/proc") if p.isdigit())
        _OTHER_PROCESSES.difference_update(left)
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.join()
        for pid in self.held:  # a run that failed may have left them held
            self.signal(pid, signal.SIGCONT)
        return False


def take_window_picture(title, path):
    """Saves the X window titled `title` as a PNG, once it has had a second to paint
    (the run waits for its held encoders meanwhile, handling the window's messages)."""
    if not os.environ.get("DISPLAY"):
        return False
    time.sleep(1.0)
    info = subprocess.run(["xwininfo", "-name", title], capture_output=True, text=True)
    match = re.search(r"Window id: (0x[0-9a-f]+)", info.stdout)
    if not match:
        return False
    subprocess.run(["import", "-window", match.group(1), path], check=True)
    return True


def without_temporary_names(lines):
    """Console lines with each temporary file's name replaced by its order of first
    appearance (runs name them differently)."""
    names = {}

    def name(match):
        return names.setdefault(match.group(0), f"<temporary {len(names)}>")
    return [re.sub(r"SDV[0-9A-Fa-f]+\.tmp", name, line) for line in lines]


class ConversionRunCase(unittest.TestCase):
    """A fresh profile, music folder and device folder per test, and runs of the host."""

    @classmethod
    def setUpClass(cls):
        target = encoder_in_prefix(PREFIX)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(BIN, "lame_launcher.exe"), target)

    def setUp(self):
        self.fresh(self.id().split(".")[-1])

    def fresh(self, name):
        self.work = os.path.join(WORK, name)
        shutil.rmtree(self.work, ignore_errors=True)
        self.profile = os.path.join(self.work, "profile")
        self.music = os.path.join(self.work, "music")
        self.device = os.path.join(self.work, "device")
        os.makedirs(os.path.join(self.profile, "configuration"))
        os.makedirs(self.music)

    def device_pattern(self):
        return windows_path(self.device) + "\\%artist%\\%album%\\%title%"

    def add_album(self, tracks):
        """Tone WAVs (name, seconds, channels) tagged Artist / Album / the name's stem;
        answers the checksums of their audio data."""
        for name, seconds, channels in tracks:
            path = os.path.join(self.music, name)
            write_long_tone(path, seconds, channels)
            tag_file(path, "Artist", "Album", name.split(".")[0])
        return self.source_digests()

    def source_digests(self):
        return {name: audio_digest(os.path.join(self.music, name)) for name in sorted(os.listdir(self.music))}

    def run_host(self, stream, actions, encoders=None, temporary_folder=None, timeout=300):
        """One host run with `stream` as vel_porter's configuration; `encoders` forces the
        number of encoders at once; `temporary_folder` (a Windows path) becomes TEMP and
        TMP (through a batch file: Wine takes those two from the prefix's registry, not
        from the Linux environment)."""
        with open(os.path.join(self.profile, "configuration", "vel_porter.dll.cfg"), "wb") as f:
            f.write(stream)
        host = [os.path.join(BIN, "vlhost.exe"), "--profile", windows_path(self.profile), "--hidden", "--stdout",
                "--skip-startup", *actions, "--quit"]
        if temporary_folder:
            script = os.path.join(self.work, "with_temporary_folder.cmd")
            with open(script, "w", newline="\r\n") as f:
                f.write(f"@set TEMP={temporary_folder}\n@set TMP={temporary_folder}\n")
                f.write("@" + " ".join('"' + a + '"' for a in [windows_path(host[0])] + host[1:]) + "\n")
                f.write("@exit /b %ERRORLEVEL%\n")
            cmd = os.path.join(PREFIX, "drive_c", "windows", "system32", "cmd.exe")
            args = [WINE_RUN, cmd, "/c", windows_path(script)]
        else:
            args = [WINE_RUN, *host]
        saved = os.environ.get(ENCODERS_VARIABLE)
        if encoders:
            os.environ[ENCODERS_VARIABLE] = str(encoders)
        try:
            return run_vlhost(args, timeout)
        finally:
            os.environ.pop(ENCODERS_VARIABLE, None)
            if saved is not None:
                os.environ[ENCODERS_VARIABLE] = saved

    def send(self, stream, presses=(), **options):
        actions = ["--playlist-add", windows_path(self.music), "--select", "all", "--answer", "yes",
                   "--context", "Send to Device/Default"]
        for press in presses:
            actions += ["--press", press]
        return self.run_host(stream, actions, **options)

    def device_files(self):
        found = []
        for folder, _, files in os.walk(self.device):
            found += [os.path.relpath(os.path.join(folder, name), self.device) for name in files]
        return sorted(found)

    def temporary_files_of(self, lines):
        """The temporary files the run named (its "Decoding" lines), each with its MP3."""
        made = [line.rsplit(" => ", 1)[1] for line in lines if line.startswith("Decoding ")]
        return [path + suffix for path in made for suffix in ("", ".mp3")]

    def assert_gone(self, windows_paths, to_linux=prefix_path):
        for path in windows_paths:
            self.assertFalse(os.path.exists(to_linux(path)), path)

    def assert_no_lame_left(self, watcher):
        time.sleep(0.5)  # a killed process's parent-death signal is immediate; leave it a moment
        self.assertEqual({}, lame_processes())
        for pid in watcher.seen:
            self.assertFalse(os.path.exists(f"/proc/{pid}/cmdline") and pid in lame_processes(), pid)

    def assert_whole_mp3s(self, seconds_by_title):
        """Every MP3 on the device is a whole encoding of its track."""
        for copy in self.device_files():
            if not copy.endswith(".mp3"):
                continue
            title = os.path.basename(copy)[:-4]
            _, rate, frames, _, _ = decode_mp3(os.path.join(self.device, copy), os.path.join(self.work, title + ".dec.wav"))
            self.assertLessEqual(abs(frames - seconds_by_title[title] * rate), MP3_FRAME, copy)


class ParallelEncodingTests(ConversionRunCase):
    # The first two long enough for the watcher to see both encoders.
    ALBUM = [("01.wav", 30, 2), ("02.wav", 20, 1), ("03.wav", 4, 2), ("04.wav", 1, 2), ("05.wav", 3, 1)]

    def test_several_encoders_give_the_mp3s_and_console_of_one_at_a_time(self):
        runs = {}
        for encoders, hold in ((1, 0), (2, 2)):
            self.fresh(f"encoders_{encoders}")
            digests = self.add_album(self.ALBUM)
            stream = porter_stream(device_paths=self.device_pattern(), tag_sources=1)
            with LameWatcher(hold_until=hold) as watcher:
                code, lines = self.send(stream, encoders=encoders)
            self.assertEqual(0, code, "\n".join(lines))
            self.assertFalse([line for line in lines if line.startswith("Window creation failure")], lines)
            self.assertEqual(encoders, watcher.most_at_once)
            self.assertEqual(digests, self.source_digests())
            copies = {f: read_bytes(os.path.join(self.device, f)) for f in self.device_files()}
            self.assertEqual(sorted(os.path.join("Artist", "Album", n[:2] + ".mp3") for n, *_ in self.ALBUM),
                             sorted(copies))
            self.assert_whole_mp3s({n[:2]: s for n, s, _ in self.ALBUM})
            self.assert_gone(self.temporary_files_of(lines))
            for name, *_ in self.ALBUM:
                self.assertIn("TXXX:SENT_TO_DEVICE", read_tags(os.path.join(self.music, name)), name)
            runs[encoders] = (copies, [line.replace(windows_path(self.work), "<work>") for line in lines])
        # Byte for byte the same MP3s (tags included); the same console, line for line,
        # each track's Decoding, Encoding and Running in track order.
        self.assertEqual(runs[1][0], runs[2][0])
        one, two = (without_temporary_names(runs[n][1]) for n in (1, 2))
        self.assertEqual(one, two)
        steps = [line.split(" ", 1)[0] for line in one if line.split(" ", 1)[0] in ("Decoding", "Encoding", "Running:")]
        self.assertEqual(["Decoding", "Encoding", "Running:"] * len(self.ALBUM), steps)
        decoded = [line.split(" => ")[0].rsplit("\\", 1)[1] for line in one if line.startswith("Decoding ")]
        self.assertEqual([n for n, *_ in self.ALBUM], decoded)


class CancelTests(ConversionRunCase):
    def test_cancel_ends_the_encoders_and_leaves_nothing(self):
        digests = self.add_album([("01.wav", 30, 2), ("02.wav", 30, 2), ("03.wav", 30, 2)])
        stream = porter_stream(device_paths=self.device_pattern(), tag_sources=1)
        # Every encoder is held, so the run waits for them when Cancel comes.
        # A temporary folder of its own, to see that it is left empty.
        # Meanwhile the progress window's picture is taken for the documentation.
        picture = os.path.join(WORK, "porter-progress-window.png")
        with SmallDrive(PREFIX, "T:", size_kib=65536) as drive, \
                LameWatcher(hold_until=None, picture=picture) as watcher:
            code, lines = self.send(stream, presses=[DELAYING_PRESS, "Send to Device|Cancel"], encoders=2,
                                    temporary_folder="T:\\")
            left = os.listdir(drive.unix_path)
        self.assertEqual(0, code, "\n".join(lines))
        self.assertEqual([], left)
        self.assertIn("Pressed: Send to Device | Cancel", lines)
        self.assertEqual(2, watcher.most_at_once)  # two encoders were running at the press
        self.assert_no_lame_left(watcher)
        self.assertEqual(1, lines.count("Send to Device: cancelled"), "\n".join(lines))
        after = lines[lines.index("Send to Device: cancelled"):]
        self.assertFalse([l for l in after[1:] if l.startswith(("Decoding", "Encoding", "Running", "Conversion",
                                                                 "Deleting", "WARNING", "   "))], after)
        self.assertFalse(os.path.exists(self.device))
        self.assertEqual(digests, self.source_digests())
        for name in digests:
            self.assertNotIn("TXXX:SENT_TO_DEVICE", read_tags(os.path.join(self.music, name)))


class ConversionFaultTests(ConversionRunCase):
    """The faults of the conversion stage, each with the run's outcome: the sources'
    audio unchanged, no temporary file left, the failed track copied as it is (never a
    partial MP3), a warning naming it, SENT_TO_DEVICE only on tracks that were copied."""

    ALBUM = [("01.wav", 20, 2), ("02.wav", 2, 2)]

    def check_outcome(self, lines, digests, failed, warning, temporary_drive=None):
        self.assertEqual(digests, self.source_digests())
        to_linux = prefix_path if temporary_drive is None else (
            lambda p: os.path.join(temporary_drive.unix_path, p[3:]))
        made = self.temporary_files_of(lines)
        self.assertTrue(made, lines)
        self.assert_gone(made, to_linux)
        if temporary_drive is not None:
            self.assertEqual(["filler.bin"], os.listdir(temporary_drive.unix_path))
        for name, *_ in self.ALBUM:
            stem = name[:2]
            display = windows_path(os.path.join(self.music, name))
            expected = os.path.join("Artist", "Album", stem + (".wav" if name in failed else ".mp3"))
            self.assertIn(expected, self.device_files())
            if name in failed:
                pattern = "WARNING : " + warning.replace("{display}", re.escape(display))
                self.assertTrue([line for line in lines if re.fullmatch(pattern, line)], (pattern, lines))
                self.assertNotIn(os.path.join("Artist", "Album", stem + ".mp3"), self.device_files())
            # Copied (converted or as it is): tagged as sent.
            self.assertIn("TXXX:SENT_TO_DEVICE", read_tags(os.path.join(self.music, name)), name)
        self.assert_whole_mp3s({n[:2]: s for n, s, _ in self.ALBUM})

    def test_encoder_killed_in_the_middle_of_a_track(self):
        digests = self.add_album(self.ALBUM)
        stream = porter_stream(device_paths=self.device_pattern(), tag_sources=1)
        with LameWatcher(kill_first=True) as watcher:
            code, lines = self.send(stream, encoders=1)
        self.assertEqual(0, code, "\n".join(lines))
        self.assertIsNotNone(watcher.killed)
        self.assertGreater(watcher.killed[1], 0)  # it had written part of the MP3
        self.check_outcome(lines, digests, {"01.wav"}, r"the encoder ended with exit code [1-9]\d*; {display} is copied unconverted")

    def test_encoder_exits_with_an_error(self):
        digests = self.add_album(self.ALBUM)
        stream = porter_stream(device_paths=self.device_pattern(), tag_sources=1,
                               encoder_command_line=ENCODER + " --no-such-option")
        code, lines = self.send(stream)
        self.assertEqual(0, code, "\n".join(lines))
        self.check_outcome(lines, digests, {"01.wav", "02.wav"},
                           r"the encoder ended with exit code 1; {display} is copied unconverted")

    def test_temporary_folder_full(self):
        digests = self.add_album(self.ALBUM)
        stream = porter_stream(device_paths=self.device_pattern(), tag_sources=1)
        with SmallDrive(PREFIX, "T:", size_kib=1024) as drive:
            drive.fill(leave_bytes=64 * 1024)
            code, lines = self.send(stream, temporary_folder="T:\\")
            self.assertEqual(0, code, "\n".join(lines))
            self.check_outcome(lines, digests, {"01.wav", "02.wav"},
                               r"cannot write the temporary file T:\\SDV\w+\.tmp \(.+\); {display} is copied unconverted",
                               temporary_drive=drive)


class ConversionSmoke(ConversionRunCase):
    """For the 32-bit smoke suite, which names this class: one host run (the emulated Wine
    takes about a minute per process) that converts two tracks with two encoders at once,
    then cancels a second conversion."""

    def test_two_encoders_at_once_then_cancel(self):
        self.add_album([("01.wav", 30, 2), ("02.wav", 20, 1), ("03.wav", 20, 2), ("04.wav", 20, 2)])
        digests = self.source_digests()
        stream = porter_stream(device_paths=self.device_pattern())
        actions = ["--playlist-add", windows_path(self.music), "--answer", "yes", "--answer", "yes",
                   "--select", "1..2", "--context", "Send to Device/Default",
                   "--select", "3..4", "--context", "Send to Device/Default", "--press", DELAYING_PRESS,
                   "--press", "Send to Device|Cancel"]
        with LameWatcher(hold_until=2, hold_later=True, hold_limit_s=600) as watcher:
            code, lines = self.run_host(stream, actions, encoders=2, timeout=1500)
        self.assertEqual(0, code, "\n".join(lines))
        self.assertEqual(2, watcher.most_at_once)
        self.assertEqual([os.path.join("Artist", "Album", n) for n in ("01.mp3", "02.mp3")], self.device_files())
        self.assertEqual(1, lines.count("Conversion Complete"))
        self.assertEqual(1, lines.count("Send to Device: cancelled"), "\n".join(lines))
        self.assert_no_lame_left(watcher)
        self.assert_gone(self.temporary_files_of(lines))
        self.assertEqual(digests, self.source_digests())


def load_tests(loader, tests, pattern):
    """A run without test names leaves the smoke class out: the other classes cover it."""
    return unittest.TestSuite(suite for suite in tests
                              if not any(isinstance(test, ConversionSmoke) for test in suite))


if __name__ == "__main__":
    unittest.main(verbosity=2)
