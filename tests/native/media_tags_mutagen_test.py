#!/usr/bin/env python3
"""The host's tags against mutagen: what one writes, the other reads.

Usage: media_tags_mutagen_test.py PATH_TO_media_tags
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import mutagen.flac
import mutagen.id3
import mutagen.wave

TOOL = None

TITLE = "Tïtle \U0001F3B5"
# (host name, value(s)) written by the host, and the ID3 frame mutagen must find them in.
HOST_FIELDS = [
    ("title", [TITLE], "TIT2"),
    ("artist", ["One", "Two"], "TPE1"),
    ("album", ["Récord"], "TALB"),
    ("date", ["1999"], "TDRC"),
    ("tracknumber", ["4/12"], "TRCK"),
    ("genre", ["Jazz"], "TCON"),
    ("album artist", ["Band"], "TPE2"),
    ("comment", ["Nice"], "COMM::eng"),
    ("SENT_TO_DEVICE", ["2007-11-28 10:13:31"], "TXXX:SENT_TO_DEVICE"),
]


def run_tool(*args):
    done = subprocess.run([TOOL, *args], capture_output=True, text=True, encoding="utf-8")
    if done.returncode != 0:
        raise AssertionError(f"media_tags {args[0]} failed: {done.stderr}")
    return done.stdout


def host_read(path):
    """(meta fields as [(name, value)], info dict, length)."""
    meta, info, length = [], {}, None
    for line in run_tool("read", path).splitlines():
        kind, _, rest = line.partition(" ")
        if kind == "meta":
            name, _, value = rest.partition("=")
            meta.append((name, value))
        elif kind == "info":
            name, _, value = rest.partition("=")
            info[name] = value
        elif kind == "length":
            length = float(rest)
    return meta, info, length


def host_write(path, fields):
    run_tool("write", path, *[f"{name}={value}" for name, values, _ in fields for value in values])


def wav_bytes(frames=441, channels=2, rate=44100):
    data = bytes(range(256)) * (frames * channels * 2 // 256) + bytes(frames * channels * 2 % 256)
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * 2, channels * 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body, data


def mpeg_bytes(count=20):
    frame = b"\xff\xfb\x90\x00" + bytes(413)
    return frame * count


def flac_bytes():
    # STREAMINFO: block sizes 4096, frame sizes unknown, 44100 Hz, 2 channels, 16 bits, 88200 samples.
    rate, channels, bits, samples = 44100, 2, 16, 88200
    info = struct.pack(">HH", 4096, 4096) + bytes(6)
    packed = rate << 44 | (channels - 1) << 41 | (bits - 1) << 36 | samples
    info += packed.to_bytes(8, "big") + bytes(16)
    return b"fLaC" + bytes([0x80]) + len(info).to_bytes(3, "big") + info + b"\xff\xf8\x69\x08\x00\x00"


class MediaTagsAgainstMutagen(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="media_tags_")

    def tearDown(self):
        shutil.rmtree(self.folder)

    def file(self, name, content):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as out:
            out.write(content)
        return path

    def assert_id3_has_host_fields(self, tags):
        self.assertEqual(tags.version[:2], (2, 4))
        for _, values, key in HOST_FIELDS:
            self.assertIn(key, tags, key)
            self.assertEqual([str(v) for v in tags[key].text], values, key)

    def test_wav_id3_chunk_written_by_the_host_reads_in_mutagen(self):
        content, data = wav_bytes()
        path = self.file("a.wav", content)
        host_write(path, HOST_FIELDS)
        wave = mutagen.wave.WAVE(path)
        self.assertEqual(wave.info.sample_rate, 44100)
        self.assertEqual(wave.info.channels, 2)
        self.assertAlmostEqual(wave.info.length, 0.01, places=6)
        self.assert_id3_has_host_fields(wave.tags)
        with open(path, "rb") as f:
            self.assertIn(data, f.read())

    def test_wav_id3_chunk_written_by_mutagen_reads_in_the_host(self):
        for version in (3, 4):
            with self.subTest(version=version):
                path = self.file(f"m{version}.wav", wav_bytes()[0])
                wave = mutagen.wave.WAVE(path)
                wave.add_tags()
                wave.tags.add(mutagen.id3.TIT2(encoding=3, text=[TITLE]))
                wave.tags.add(mutagen.id3.TPE1(encoding=1, text=["Ärtist"]))
                wave.tags.add(mutagen.id3.TXXX(encoding=3, desc="Mood", text=["calm"]))
                wave.tags.add(mutagen.id3.COMM(encoding=0, lang="eng", desc="", text=["café"]))
                wave.save(v2_version=version)
                meta, info, length = host_read(path)
                self.assertEqual(sorted(meta),
                                 sorted([("title", TITLE), ("artist", "Ärtist"), ("Mood", "calm"), ("comment", "café")]))
                self.assertEqual(info["samplerate"], "44100")
                self.assertAlmostEqual(length, 0.01, places=6)

    def test_mp3_tags_both_ways_and_both_versions(self):
        audio = mpeg_bytes()
        for version in (3, 4):
            with self.subTest(version=version):
                path = self.file(f"m{version}.mp3", audio)
                tags = mutagen.id3.ID3()
                tags.add(mutagen.id3.TIT2(encoding=3, text=[TITLE]))
                tags.add(mutagen.id3.TPE1(encoding=3, text=["One", "Two"]))
                tags.add(mutagen.id3.TDRC(encoding=3, text=["2001"]))
                tags.add(mutagen.id3.TXXX(encoding=3, desc="SENT_TO_DEVICE", text=["2007-11-28 10:13:31"]))
                tags.add(mutagen.id3.APIC(encoding=0, mime="image/png", type=3, desc="", data=b"\x89PNG..."))
                tags.save(path, v2_version=version)
                meta, info, _ = host_read(path)
                artists = [("artist", "One"), ("artist", "Two")] if version == 4 else [("artist", "One/Two")]
                self.assertEqual(sorted(meta), sorted([("title", TITLE), ("date", "2001"),
                                                       ("SENT_TO_DEVICE", "2007-11-28 10:13:31")] + artists))
                self.assertEqual((info["codec"], info["samplerate"], info["channels"]), ("MP3", "44100", "2"))

                host_write(path, HOST_FIELDS)
                back = mutagen.id3.ID3(path)
                self.assert_id3_has_host_fields(back)
                self.assertEqual(back["APIC:"].data, b"\x89PNG...")
                with open(path, "rb") as f:
                    self.assertTrue(f.read().endswith(audio))

    def test_flac_vorbis_comments_both_ways(self):
        path = self.file("a.flac", flac_bytes())
        flac = mutagen.flac.FLAC(path)
        flac["TITLE"] = [TITLE]
        flac["ARTIST"] = ["One", "Two"]
        flac["ALBUMARTIST"] = ["Band"]
        flac["SENT_TO_DEVICE"] = ["2007-11-28 10:13:31"]
        flac.save()
        meta, info, length = host_read(path)
        self.assertEqual(meta, [("title", TITLE), ("artist", "One"), ("artist", "Two"), ("album artist", "Band"),
                                ("SENT_TO_DEVICE", "2007-11-28 10:13:31")])
        self.assertEqual((info["codec"], info["samplerate"], info["channels"], info["bitspersample"]),
                         ("FLAC", "44100", "2", "16"))
        self.assertAlmostEqual(length, 2.0, places=6)

        host_write(path, HOST_FIELDS)
        back = mutagen.flac.FLAC(path)
        self.assertEqual(back["TITLE"], [TITLE])
        self.assertEqual(back["ARTIST"], ["One", "Two"])
        self.assertEqual(back["ALBUMARTIST"], ["Band"])
        self.assertEqual(back["COMMENT"], ["Nice"])
        self.assertEqual(back["SENT_TO_DEVICE"], ["2007-11-28 10:13:31"])
        self.assertEqual(back.info.sample_rate, 44100)


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
