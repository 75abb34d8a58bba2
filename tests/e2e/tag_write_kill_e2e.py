#!/usr/bin/python3
"""The host killed while Send to Device writes SENT_TO_DEVICE into the sources: after
every kill each source still parses, its audio bytes are those it had, its tags are the
old set or the old set plus one SENT_TO_DEVICE (every other frame and chunk byte for
byte), and no temporary file is left beside it (or, when the kill fell into the
instant before the writer's temporary file is marked for deletion or after it is
unmarked, one that the next run removes).

vlhost.exe under wine64 sends a folder of sources (WAV with an id3 chunk and a LIST/INFO
chunk, MP3 with an ID3v2.3 tag holding a compressed frame, MP3 with an ID3v2.4 tag) to a
device folder without conversion, with cfg_tag_sources set. One run that is not killed
measures how long the tag writing takes, from the first temporary file of the tag writer
to the last source replaced; the runs that follow are killed (SIGKILL of the Wine
process) at offsets spread over that time (and over less when a kill finds the writing
done), counted from the moment the first temporary file appears. The test reports how
many kills landed inside the writing and fails when too few did.

Usage: tag_write_kill_e2e.py WINE_RUN BIN_DIR WORK_DIR [unittest args]
Runs with Debian's /usr/bin/python3, which has python3-mutagen. Needs an X display
(DISPLAY set), so that the Wine process is the one started here."""

import hashlib
import os
import shutil
import signal
import struct
import subprocess
import sys
import time
import unittest
import wave
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from audio_fixtures import windows_path  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from media_layout import id3_frames, id3v2_end, riff_chunks  # noqa: E402
from porter_config import porter_stream  # noqa: E402

import mutagen  # noqa: E402
from mutagen.id3 import ID3, TALB, TIT2, TPE1, TXXX  # noqa: E402
from mutagen.wave import WAVE  # noqa: E402

WINE_RUN, BIN, WORK = sys.argv[1:4]
del sys.argv[1:4]

TEMPORARY_SUFFIX = ".vltag-new"  # the tag writer's temporary file: the source's name + this
SENT = "TXXX:SENT_TO_DEVICE"
KILL_POINTS = 16
SOURCE_BYTES = 3 << 20  # audio per source: large enough that writing one takes a while


def kept_bytes(path):
    """What the tag writer must never change: a WAV's chunks other than "id3 " (the
    audio among them), everything after an MP3's ID3v2 tag."""
    with open(path, "rb") as f:
        content = f.read()
    if path.endswith(".wav"):
        chunks, rest = riff_chunks(content)
        return hashlib.sha256(b"".join(c for cid, c in chunks if cid != b"id3 ") + rest).hexdigest()
    return hashlib.sha256(content[id3v2_end(content):]).hexdigest()


def raw_frames(path):
    """The frames of the file's ID3 tag as stored."""
    with open(path, "rb") as f:
        content = f.read()
    if path.endswith(".wav"):
        content = [c[8:] for cid, c in riff_chunks(content)[0] if cid == b"id3 "][0]
    return id3_frames(content)[1]


def tag_set(path):
    """Every frame of the file's ID3 tag as mutagen reads it (the compressed one
    decompressed), by key."""
    loaded = mutagen.File(path)
    assert loaded is not None and loaded.tags is not None, f"{path} does not parse"
    return {key: repr(frame) for key, frame in loaded.tags.items()}


def write_sources(folder):
    """Three kinds of sources, two of each, with tags the writer must keep."""
    os.makedirs(folder)
    audio = bytes((i * 31 + (i >> 9)) & 0xFF for i in range(SOURCE_BYTES))
    mpeg = (b"\xff\xfb\x90\x00" + bytes(413)) * (SOURCE_BYTES // 417)
    for n in range(2):
        path = os.path.join(folder, f"wav{n}.wav")
        with wave.open(path, "wb") as out:
            out.setnchannels(2)
            out.setsampwidth(2)
            out.setframerate(44100)
            out.writeframes(audio)
        tags = WAVE(path)
        tags.add_tags()
        tags.tags.add(TIT2(encoding=3, text=[f"Wave {n}"]))
        tags.tags.add(TPE1(encoding=3, text=["Artist"]))
        tags.tags.add(TALB(encoding=3, text=["Album"]))
        tags.save()
        with open(path, "rb") as f:  # a LIST/INFO chunk after the tags, odd-sized
            content = f.read()
        info = b"INFO" + b"INAM" + struct.pack("<I", 9) + b"Old name\x00" + b"\x00"
        content += b"LIST" + struct.pack("<I", len(info)) + info
        with open(path, "wb") as f:
            f.write(content[:4] + struct.pack("<I", len(content) - 8) + content[8:])

        for version in (3, 4):
            path = os.path.join(folder, f"mp3v{version}{n}.mp3")
            with open(path, "wb") as f:
                f.write(mpeg + b"TAG" + bytes(125))
            tags = ID3()
            tags.add(TIT2(encoding=1, text=[f"Mpeg {version} {n}"]))
            tags.add(TPE1(encoding=1, text=["Artist"]))
            tags.add(TALB(encoding=1, text=["Album"]))
            tags.add(TXXX(encoding=1, desc="Note", text=["x" * 300]))
            tags.save(path, v2_version=version)
            if version == 3:
                compress_frame(path, "TXXX")


def compress_frame(path, frame_id):
    """Rewrites an ID3v2.3 tag's `frame_id` frame zlib-compressed, as some writers store it."""
    with open(path, "rb") as f:
        content = f.read()
    end = id3v2_end(content)
    at, frames = 10, b""
    while at + 10 <= end and content[at] != 0:
        size = struct.unpack(">I", content[at + 4:at + 8])[0]
        fid, body = content[at:at + 4], content[at + 10:at + 10 + size]
        if fid == frame_id.encode():
            body = struct.pack(">I", len(body)) + zlib.compress(body)
            frames += fid + struct.pack(">I", len(body)) + b"\x00\x80" + body
        else:
            frames += content[at:at + 10 + size]
        at += 10 + size
    size = len(frames)
    header = b"ID3\x03\x00\x00" + bytes([size >> 21 & 0x7F, size >> 14 & 0x7F, size >> 7 & 0x7F, size & 0x7F])
    with open(path, "wb") as f:
        f.write(header + frames + content[end:])


def temporary_files(folder):
    return sorted(name for name in os.listdir(folder) if name.endswith(TEMPORARY_SUFFIX))


def source_stamps(folder, names):
    stamps = {}
    for name in names:
        about = os.stat(os.path.join(folder, name))
        stamps[name] = (about.st_ino, about.st_mtime_ns, about.st_size)
    return stamps


class TagWriteKillTests(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.environ.get("DISPLAY"), "needs DISPLAY: without it wine-run starts Wine under xvfb-run")
        self.work = os.path.join(WORK, "tag_write_kill")
        shutil.rmtree(self.work, ignore_errors=True)
        self.pristine = os.path.join(self.work, "pristine")
        write_sources(self.pristine)
        self.names = sorted(os.listdir(self.pristine))
        self.kept = {name: kept_bytes(os.path.join(self.pristine, name)) for name in self.names}
        self.tags = {name: tag_set(os.path.join(self.pristine, name)) for name in self.names}
        self.frames = {name: raw_frames(os.path.join(self.pristine, name)) for name in self.names}

    def start_run(self, label, again=False):
        """A fresh profile and device folder and, unless `again`, a fresh music folder;
        the host started on them (sending every track of the music folder), not yet
        finished."""
        run = os.path.join(self.work, label)
        if not again:
            self.music = os.path.join(run, "music")
            shutil.copytree(self.pristine, self.music)
        self.device, profile = (os.path.join(run, part + ("2" if again else "")) for part in ("device", "profile"))
        os.makedirs(os.path.join(profile, "configuration"))
        stream = porter_stream(device_paths=windows_path(self.device) + "\\%title%", tag_sources=1, prompt_conversion=0)
        with open(os.path.join(profile, "configuration", "vel_porter.dll.cfg"), "wb") as f:
            f.write(stream)
        self.console = os.path.join(run, "console2.txt" if again else "console.txt")
        args = [WINE_RUN, os.path.join(BIN, "vlhost.exe"), "--profile", windows_path(profile), "--hidden", "--stdout",
                "--skip-startup", "--playlist-add", windows_path(self.music), "--select", "all", "--context",
                "Send to Device/Default", "--quit"]
        with open(self.console, "w") as out:
            return subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT)

    def wait_for_tagging(self, host, timeout=300):
        """Waits until the tag writer's first temporary file appears; answers its time."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if temporary_files(self.music):
                return time.monotonic()
            if host.poll() is not None:
                self.fail(f"the host ended before it wrote tags:\n{self.console_text()}")
            time.sleep(0.002)
        host.kill()
        self.fail(f"no tag writing within {timeout} s:\n{self.console_text()}")

    def console_text(self):
        with open(self.console, errors="replace") as f:
            return f.read()

    def check_sources(self, label):
        """Every source parses, keeps its audio and other bytes, and has its old tags or
        the old ones plus one SENT_TO_DEVICE. Answers how many were tagged and the
        temporary files left: at most one, of a source's name."""
        # The system removes a killed process's temporary file as it closes its handles,
        # which takes a moment after the process is gone.
        deadline = time.monotonic() + 10
        while temporary_files(self.music) and time.monotonic() < deadline:
            time.sleep(0.05)
        left = temporary_files(self.music)
        self.assertLessEqual(len(left), 1, label)
        self.assertTrue(all(name[:-len(TEMPORARY_SUFFIX)] in self.names for name in left), left)
        self.assertEqual(sorted(self.names + left), sorted(os.listdir(self.music)), label)
        tagged = 0
        for name in self.names:
            path = os.path.join(self.music, name)
            with self.subTest(point=label, source=name):
                self.assertEqual(self.kept[name], kept_bytes(path))
                tags = tag_set(path)
                sent = tags.pop(SENT, None)
                self.assertEqual(self.tags[name], tags)
                frames = raw_frames(path)
                self.assertEqual(self.frames[name], frames[:-1] if sent is not None else frames)
                if sent is not None:
                    self.assertRegex(mutagen.File(path).tags[SENT].text[0], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")
                    self.assertEqual(1, len(mutagen.File(path).tags[SENT].text))
                    tagged += 1
        return tagged, left

    def test_killed_while_writing_tags_every_source_is_old_or_new(self):
        # One whole run: every source tagged; how long the writing takes.
        host = self.start_run("whole")
        began = self.wait_for_tagging(host)
        before = source_stamps(self.music, self.names)
        finished = None
        while finished is None and host.poll() is None:
            now = source_stamps(self.music, self.names)
            if all(now[name] != before[name] for name in self.names):
                finished = time.monotonic()
            time.sleep(0.002)
        self.assertEqual(0, host.wait(timeout=300), self.console_text())
        finished = finished or time.monotonic()
        self.assertEqual((len(self.names), []), self.check_sources("whole"), self.console_text())
        self.assertEqual(len(self.names), len(os.listdir(self.device)))
        writing = finished - began

        # Kill points spread over the writing: fractions 0, 1/2, 1/4, 3/4, 1/8... of a span
        # that starts as the measured time and shrinks to the earliest offset whose kill
        # found every source tagged (runs vary), so that most land inside. The system deletes
        # the temporary file of a killed writer, except in the instants between its
        # creation and its marking and between its unmarking and its rename: a file
        # left then goes with the next write of its source.
        landed, left_behind, span = [], [], writing
        for point in range(KILL_POINTS):
            offset = span * int(f"{point:08b}"[::-1], 2) / 256  # the bits of `point` mirrored: a fraction
            label = f"kill{point:02d}"
            host = self.start_run(label)
            began = self.wait_for_tagging(host)
            time.sleep(max(0.0, began + offset - time.monotonic()))
            os.kill(host.pid, signal.SIGKILL)
            host.wait(timeout=60)
            tagged, left = self.check_sources(label)
            if tagged < len(self.names):
                landed.append(f"{offset * 1000:.0f} ms: {tagged} of {len(self.names)} tagged")
            else:
                span = min(span, offset)
            if left:
                left_behind.append(f"{label}: {left[0]}")
                host = self.start_run(label, again=True)
                self.assertEqual(0, host.wait(timeout=300), self.console_text())
                self.assertEqual((len(self.names), []), self.check_sources(label + " again"))
        print(f"\ntag writing took {writing * 1000:.0f} ms; {len(landed)} of {KILL_POINTS} kills landed inside it:\n  " +
              "\n  ".join(landed) + f"\ntemporary files left by a kill and removed by the next run: {left_behind}",
              file=sys.stderr)
        self.assertGreaterEqual(len(landed), KILL_POINTS // 2, "too few kills landed inside the tag writing")


if __name__ == "__main__":
    unittest.main()
