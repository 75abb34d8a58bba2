#!/usr/bin/python3
"""Send to Device when something fails, as a user meets it: vlhost.exe with vel_porter
sends three tagged MP3s through the real context menu while the device fills up, is
read-only or vanishes, or a source is deleted or locked by another program between the
selection and the run. Whatever happens: every source's audio data is unchanged (only
the SENT_TO_DEVICE tag may be written, and only on a track that was copied), no
temporary file is left, no partial file stays at a destination, and a warning names
what failed. Also names whose tags try to climb out of the device folder, and
destinations that are not absolute paths.

What the shell does is Wine's SHFileOperationW; each test states what was measured.

Usage: send_to_device_faults_e2e.py WINE_RUN BIN_DIR WORK_DIR [unittest args]
Runs as root (the small drives are tmpfs mounts) with Debian's /usr/bin/python3."""

import glob
import hashlib
import os
import shutil
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from audio_fixtures import encode_mp3, read_tags, tag_file, windows_path, write_tone_wav  # noqa: E402
from host_process import run_vlhost  # noqa: E402
from porter_config import porter_stream, wine_prefix_of  # noqa: E402
from small_drive import SmallDrive  # noqa: E402

WINE_RUN, BIN, WORK = sys.argv[1:4]
del sys.argv[1:4]

PREFIX = wine_prefix_of(WINE_RUN)
DEVICE_LETTER = "X:"
SENT = "TXXX:SENT_TO_DEVICE"
# A command of the test component vel_menu_probe that prints the tracks it is run on.
PROBE_PRINT_COMMAND = "{5E0C1B7A-3F42-4D8E-9A61-2B7C9D4E8F10}"


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def mp3_audio(data):
    """An MP3's bytes without its ID3v2 tag in front and ID3v1 tag at the end: what no tag
    write may change."""
    if data[:3] == b"ID3":
        size = 10 + ((data[6] & 0x7F) << 21 | (data[7] & 0x7F) << 14 | (data[8] & 0x7F) << 7 | (data[9] & 0x7F))
        if data[5] & 0x10:
            size += 10  # a footer
        data = data[size:]
    if data[-128:-125] == b"TAG":
        data = data[:-128]
    return data


def audio_checksum(path):
    return hashlib.sha256(mp3_audio(read_bytes(path))).hexdigest()


def files_under(root):
    found = set()
    for folder, _, files in os.walk(root):
        found |= {os.path.join(folder, name) for name in files}
    return found


def temporary_files():
    """Every file in the Wine prefix's temporary folders."""
    found = set()
    for folder in glob.glob(os.path.join(PREFIX, "drive_c", "users", "*", "AppData", "Local", "Temp")) + \
            glob.glob(os.path.join(PREFIX, "drive_c", "users", "*", "Temp")) + \
            [os.path.join(PREFIX, "drive_c", "windows", "temp")]:
        found |= files_under(folder)
    return found


class FaultCase(unittest.TestCase):
    """Three tagged MP3 sources (titles One, Two, Three) in a fresh music folder."""

    TITLES = ("One", "Two", "Three")

    def setUp(self):
        self.work = os.path.join(WORK, self.id().split(".")[-1])
        shutil.rmtree(self.work, ignore_errors=True)
        self.profile = os.path.join(self.work, "profile")
        self.music = os.path.join(self.work, "music")
        os.makedirs(os.path.join(self.profile, "configuration"))
        os.makedirs(self.music)

    def add_sources(self, seconds=1.0, titles=TITLES, tags=None):
        """MP3s named 1.mp3, 2.mp3, ... tagged artist A, album B and their title (or `tags`:
        (artist, album, title) each)."""
        wav = os.path.join(self.work, "tone.wav")
        write_tone_wav(wav, seconds)
        tags = tags or [("A", "B", title) for title in titles]
        self.sources = []
        for n, (artist, album, title) in enumerate(tags, 1):
            path = os.path.join(self.music, f"{n}.mp3")
            encode_mp3(wav, path)
            tag_file(path, artist, album, title)
            self.sources.append(path)
        self.original = {path: read_bytes(path) for path in self.sources}

    def display(self, source):
        return windows_path(source)

    def run_host(self, stream, fault=None, wait_ms=0, timeout=180, cwd=None, with_menu_probe=False):
        """Adds the music folder, selects all and runs "Default"; `fault` runs once the host
        has selected (the host waits `wait_ms` before the command); with_menu_probe loads
        vel_menu_probe beside vel_porter. Answers (code, lines)."""
        with open(os.path.join(self.profile, "configuration", "vel_porter.dll.cfg"), "wb") as f:
            f.write(stream)
        args = [WINE_RUN, os.path.join(BIN, "vlhost.exe"), "--profile", windows_path(self.profile), "--hidden",
                "--stdout", "--skip-startup"]
        if with_menu_probe:
            components = os.path.join(self.work, "components")
            os.makedirs(components, exist_ok=True)
            for dll in (os.path.join(BIN, "components", "vel_porter.dll"),
                        os.path.join(BIN, "test-components", "vel_menu_probe.dll")):
                shutil.copy(dll, components)
            args += ["--components", windows_path(components)]
        args += ["--playlist-add", windows_path(self.music), "--select", "all"]
        if fault is None:
            return run_vlhost(args + ["--context", "Send to Device/Default", "--quit"], timeout)
        args += ["--wait", str(wait_ms), "--context", "Send to Device/Default", "--quit"]
        host = subprocess.Popen(args, stdout=subprocess.PIPE, text=True, cwd=cwd)
        lines, done = [], []
        timer = threading.Timer(timeout, host.kill)
        timer.start()
        try:
            for line in host.stdout:
                line = line.rstrip("\r\n")
                lines.append(line)
                if line.startswith("Selected tracks") and not done:
                    fault()
                    done.append(True)
                    # The fault is in place before the command starts.
                    lines.append("(fault applied)")
            code = host.wait()
            host.stdout.close()
        except BaseException:
            host.kill()
            host.wait()
            raise
        finally:
            timer.cancel()
        self.assertTrue(done, "\n".join(lines))
        self.assertLess(lines.index("(fault applied)"),
                        next(i for i, line in enumerate(lines) if line.startswith("Send to Device: ")), lines)
        return code, lines

    def check_outcome(self, lines, copies, warnings, temporary_before):
        """`copies` maps the sources (by index) that were copied to their copy's Linux path;
        every other source was not copied."""
        text = "\n".join(lines)
        for source in self.sources:
            if os.path.exists(source):
                self.assertEqual(hashlib.sha256(mp3_audio(self.original[source])).hexdigest(), audio_checksum(source),
                                 source)
        for index, copy in copies.items():
            self.assertEqual(self.original[self.sources[index]], read_bytes(copy), copy)
        for index, source in enumerate(self.sources):
            if not os.path.exists(source):
                continue
            if index in copies:
                self.assertIn(SENT, read_tags(source), source)
            else:
                self.assertNotIn(SENT, read_tags(source), source)
                self.assertIn(f"WARNING : {self.display(source)}: not tagged with SENT_TO_DEVICE: it was not copied",
                              lines)
        for warning in warnings:
            self.assertIn(warning, lines, text)
        self.assertEqual(set(), temporary_files() - temporary_before)


class DeviceFaultTests(FaultCase):
    def test_device_fills_up_during_the_copy(self):
        """Measured (Wine's SHFileOperationW, disk full): no message box; the shell stops at
        the first file that does not fit and leaves it cut short at its destination; the
        files after it are not tried; it answers a non-zero result. The run deletes the
        partial file, warns for it and for the file not tried, runs the processing command
        on the one copy it made, and tags the first track only."""
        self.add_sources(seconds=3.0)
        size = len(self.original[self.sources[0]])
        with SmallDrive(PREFIX, DEVICE_LETTER, size_kib=2048) as drive:
            # Room for the first copy and half of the second.
            drive.fill(leave_bytes=size + size // 2)
            temporary_before = temporary_files()
            stream = porter_stream(device_paths=DEVICE_LETTER + "\\Music\\%title%", tag_sources=1, prompt_conversion=0,
                                   process_destinations=1, process_command=PROBE_PRINT_COMMAND)
            code, lines = self.run_host(stream, with_menu_probe=True)
            self.assertEqual(0, code, "\n".join(lines))
            music = os.path.join(drive.unix_path, "Music")
            self.assertEqual(["One.mp3"], sorted(os.listdir(music)))
            self.assertEqual(["menu probe: Print on 1 track(s)", "menu probe: file://X:\\Music\\One.mp3"],
                             [line for line in lines if line.startswith("menu probe:")])
            self.check_outcome(lines, {0: os.path.join(music, "One.mp3")}, [
                "WARNING : copy to device failed",
                f"WARNING : {self.display(self.sources[1])}: not copied to X:\\Music\\Two.mp3; "
                "the incomplete file there was deleted",
                f"WARNING : {self.display(self.sources[2])}: not copied to X:\\Music\\Three.mp3",
            ], temporary_before)

    def test_device_folder_is_read_only(self):
        """Measured: the shell fails at once (no message box, non-zero result); nothing is
        written; every track is warned and left untagged."""
        self.add_sources()
        with SmallDrive(PREFIX, DEVICE_LETTER, size_kib=1024, read_only_folders=["Music"]) as drive:
            temporary_before = temporary_files()
            stream = porter_stream(device_paths=DEVICE_LETTER + "\\Music\\%title%", tag_sources=1, prompt_conversion=0)
            code, lines = self.run_host(stream)
            self.assertEqual(0, code, "\n".join(lines))
            self.assertEqual([], os.listdir(os.path.join(drive.unix_path, "Music")))
            self.check_outcome(lines, {}, ["WARNING : copy to device failed"] + [
                f"WARNING : {self.display(source)}: not copied to X:\\Music\\{title}.mp3"
                for source, title in zip(self.sources, self.TITLES)], temporary_before)

    def test_device_vanishes_after_the_selection(self):
        """The drive letter is taken away while the host waits between the selection and the
        command. Measured: the shell fails (no message box, non-zero result); nothing is
        written to the drive."""
        self.add_sources()
        with SmallDrive(PREFIX, DEVICE_LETTER, size_kib=1024) as drive:
            os.makedirs(os.path.join(drive.unix_path, "Music"))
            temporary_before = temporary_files()
            stream = porter_stream(device_paths=DEVICE_LETTER + "\\Music\\%title%", tag_sources=1, prompt_conversion=0)
            code, lines = self.run_host(stream, fault=drive.unmap, wait_ms=1000)
            self.assertEqual(0, code, "\n".join(lines))
            self.assertEqual([], os.listdir(os.path.join(drive.unix_path, "Music")))
            self.check_outcome(lines, {}, ["WARNING : copy to device failed"] + [
                f"WARNING : {self.display(source)}: not copied to X:\\Music\\{title}.mp3"
                for source, title in zip(self.sources, self.TITLES)], temporary_before)


class SourceFaultTests(FaultCase):
    def setUp(self):
        super().setUp()
        self.device = os.path.join(self.work, "device")

    def pattern(self):
        return windows_path(self.device) + "\\%title%"

    def test_source_deleted_after_the_selection(self):
        """Measured (Wine's SHFileOperationW): a missing source fails the whole batch before
        anything is copied (no message box, non-zero result): no copy at all, the device
        folder is not even made. The deleted track has no tags left to read, so its
        destination is named with an empty title ("\\.mp3")."""
        self.add_sources()
        temporary_before = temporary_files()
        stream = porter_stream(device_paths=self.pattern(), tag_sources=1, prompt_conversion=0)
        code, lines = self.run_host(stream, fault=lambda: os.remove(self.sources[1]), wait_ms=1000)
        self.assertEqual(0, code, "\n".join(lines))
        self.assertFalse(os.path.exists(self.device))
        device = windows_path(self.device)
        self.check_outcome(lines, {}, ["WARNING : copy to device failed"] + [
            f"WARNING : {windows_path(source)}: not copied to {device}\\{title}.mp3"
            for source, title in zip(self.sources, ("One", "", "Three"))], temporary_before)

    def test_source_locked_by_another_program(self):
        """Another Windows program of the prefix holds the second source open without
        sharing. Measured (Wine's SHFileOperationW): the shell copies the first file, fails
        at the locked one and stops the batch there (the third is not tried), with no
        message box and a non-zero result. The host cannot read the locked track's tags, so
        its destination is named with an empty title ("\\.mp3")."""
        self.add_sources()
        temporary_before = temporary_files()
        holder = []

        def lock():
            process = subprocess.Popen([WINE_RUN, os.path.join(BIN, "file_lock_holder.exe"),
                                        windows_path(self.sources[1])],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            holder.append(process)
            self.assertEqual("locked", process.stdout.readline().strip())

        stream = porter_stream(device_paths=self.pattern(), tag_sources=1, prompt_conversion=0)
        try:
            code, lines = self.run_host(stream, fault=lock, wait_ms=1000)
        finally:
            for process in holder:
                process.stdin.close()
                process.wait(timeout=60)
                process.stdout.close()
        self.assertEqual(0, code, "\n".join(lines))
        self.assertEqual(["One.mp3"], sorted(os.listdir(self.device)))
        device = windows_path(self.device)
        self.check_outcome(lines, {0: os.path.join(self.device, "One.mp3")}, ["WARNING : copy to device failed"] + [
            f"WARNING : {windows_path(source)}: not copied to {device}\\{title}.mp3"
            for source, title in zip(self.sources[1:], ("", "Three"))], temporary_before)


class NameTests(FaultCase):
    def test_tags_cannot_climb_out_of_the_device_folder(self):
        """The default-shaped pattern under a device folder, with tags that try to climb
        and a title that names a device: every copy lands under the device folder, and
        nothing is written anywhere else in the prefix's drive or the work folder."""
        device = os.path.join(self.work, "device")
        self.add_sources(tags=[("..", "..\\..\\..\\Users\\Public", "One"), ("A", "..", ".."),
                               (". .", "B", "NUL"), ("A", " ..", "...")])
        drive_c = os.path.join(PREFIX, "drive_c")
        before = files_under(drive_c), files_under(self.work)
        pattern = windows_path(device) + "\\%artist%\\%album%\\%title%.$ext(%_path%)"
        code, lines = self.run_host(porter_stream(device_paths=pattern, prompt_conversion=0))
        self.assertEqual(0, code, "\n".join(lines))
        self.assertFalse([line for line in lines if line.startswith("WARNING")], lines)
        copies = {
            "__/__/__/__/Users/Public/One.mp3": 0,
            "A/__/___mp3": 1,  # ".." + ".mp3": "..." goes first
            "___/B/NUL_.mp3": 2,
            "A/___/___.mp3": 3,
        }
        self.assertEqual(sorted(copies), sorted(os.path.relpath(f, device).replace(os.sep, "/")
                                                for f in files_under(device)))
        for relative, index in copies.items():
            self.assertEqual(self.original[self.sources[index]], read_bytes(os.path.join(device, relative)))
        self.assertEqual(set(), files_under(drive_c) - before[0])
        made = files_under(self.work) - before[1]
        self.assertEqual(set(), {f for f in made if not f.startswith(device + os.sep)
                                 and not f.startswith(self.profile + os.sep)})

    def test_destinations_that_are_not_absolute_paths_are_not_copied(self):
        """An empty pattern formats to ".mp3", a relative one to a path in the host's working
        folder: neither is copied, each destination is warned once with its track, no
        source is tagged; the run goes on."""
        self.add_sources(titles=("One", "Two"))
        cases = [  # pattern, the destinations it formats to
            ("", [".mp3", ".mp3"]),
            ("Music\\%title%", ["Music\\One.mp3", "Music\\Two.mp3"]),
            ("\\Music\\%title%", ["\\Music\\One.mp3", "\\Music\\Two.mp3"]),
        ]
        for pattern, destinations in cases:
            with self.subTest(pattern=pattern):
                working = os.path.join(self.work, "working")
                for folder in (working, self.profile):
                    shutil.rmtree(folder, ignore_errors=True)
                os.makedirs(working)
                os.makedirs(os.path.join(self.profile, "configuration"))
                temporary_before = temporary_files()
                code, lines = self.run_host(porter_stream(device_paths=pattern, tag_sources=1, prompt_conversion=0),
                                            fault=lambda: None, cwd=working)
                self.assertEqual(0, code, "\n".join(lines))
                self.assertEqual([f"WARNING : {windows_path(source)}: not copied: the destination \"{destination}\" "
                                  "is not an absolute path" for source, destination in zip(self.sources, destinations)],
                                 [line for line in lines if line.endswith("is not an absolute path")])
                self.assertNotIn("WARNING : copy to device failed", lines)
                self.assertEqual([], os.listdir(working))
                self.assertFalse(os.path.exists("/Music/One.mp3"))  # "\\Music" is on the working folder's drive
                self.check_outcome(lines, {}, [], temporary_before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
