#!/usr/bin/env python3
"""The host's tags against mutagen: what one writes, the other reads. And what the
host's writer must leave alone, checked by readers of their own (mutagen for ID3
frames, a plain RIFF walk for chunks, hashes of the audio bytes): every chunk and frame
it does not change stays byte for byte, the audio never changes.

Usage: media_tags_mutagen_test.py PATH_TO_media_tags
"""
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from media_layout import id3_frames, riff_chunks, syncsafe_bytes, syncsafe_value  # noqa: E402

import mutagen.apev2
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


def id3_frame(version, frame_id, body, flags=0):
    size = syncsafe_bytes(len(body)) if version == 4 else struct.pack(">I", len(body))
    return frame_id.encode() + size + struct.pack(">H", flags) + body


def id3_tag(version, frames, padding=16):
    return b"ID3" + bytes([version, 0, 0]) + syncsafe_bytes(len(frames) + padding) + frames + bytes(padding)


MOOD_BODY = b"\x00Mood\x00calm"
PICTURE = b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 2
PICTURE_BODY = b"\x00image/png\x00\x03\x00" + PICTURE


def awkward_tag(version):
    """A tag whose frames a writer must carry as they are stored: zlib-compressed ones
    (a TXXX and a picture), an encrypted one with its ENCR registration, a grouped one,
    a title in UTF-16, and the date parts and a frame that only version 2.3 has."""
    if version == 3:
        compressed = lambda fid, body: id3_frame(3, fid, struct.pack(">I", len(body)) + zlib.compress(body), 0x0080)
        encrypted = id3_frame(3, "PRIV", b"\x80" + bytes(range(40)), 0x0040)
        grouped = id3_frame(3, "TIT3", b"\x05" + b"\x00Subtitle", 0x0020)
        dated = id3_frame(3, "TYER", b"\x001999") + id3_frame(3, "TDAT", b"\x002811") + id3_frame(3, "TORY", b"\x001990")
    else:
        compressed = lambda fid, body: id3_frame(4, fid, syncsafe_bytes(len(body)) + zlib.compress(body), 0x0009)
        encrypted = id3_frame(4, "PRIV", b"\x80" + bytes(range(40)), 0x0004)
        grouped = id3_frame(4, "TIT3", b"\x05" + b"\x03Subtitle", 0x0040)
        dated = id3_frame(4, "TDRC", b"\x031999-11-28")
    title = id3_frame(version, "TIT2", b"\x01\xff\xfeO\x00l\x00d\x00")
    registration = id3_frame(version, "ENCR", b"me@example.org\x00\x80")
    frames = (title + compressed("TXXX", MOOD_BODY) + registration + encrypted + grouped + dated +
              compressed("APIC", PICTURE_BODY) + id3_frame(version, "TPE1", b"\x00Artist"))
    return id3_tag(version, frames)


def odd_wav(id3_chunk=None):
    """An 8-bit mono WAV of an odd number of frames with a LIST/INFO chunk, a "bext" and
    an odd-sized "cue " chunk (their pad bytes not zero, as a careless writer leaves
    them), an "id3 " chunk in the middle when given, and bytes after the chunks."""
    def chunk(cid, data, pad=b"\x00"):
        return cid + struct.pack("<I", len(data)) + data + (pad if len(data) & 1 else b"")

    fmt = struct.pack("<HHIIHH", 1, 1, 8000, 8000, 1, 8)
    info = b"INFO" + chunk(b"INAM", b"Info title\x00") + chunk(b"IART", b"Info artist\x00", b"\x00") + \
        chunk(b"ICMT", b"odd\x00\x00", b"\x7e")
    audio = bytes((i * 7) & 0xFF for i in range(8001))
    body = (b"WAVE" + chunk(b"fmt ", fmt) + chunk(b"LIST", info) + chunk(b"bext", bytes(range(256)) + b"origin") +
            (chunk(b"id3 ", id3_chunk) if id3_chunk else b"") + chunk(b"cue ", b"\x01\x00\x00\x00" + bytes(21), b"\x55") +
            chunk(b"data", audio, b"\x00"))
    return b"RIFF" + struct.pack("<I", len(body)) + body + b"TAG" + bytes(125), audio


def audio_digest(path):
    """A hash of the audio bytes, found by each format's own layout: a WAV's "data"
    chunk, what follows an MP3's ID3v2 tag (trailing tags included), what follows a
    FLAC file's metadata blocks."""
    with open(path, "rb") as f:
        content = f.read()
    if path.endswith(".wav"):
        audio = [c[8:8 + struct.unpack("<I", c[4:8])[0]] for cid, c in riff_chunks(content)[0] if cid == b"data"][0]
    elif path.endswith(".mp3"):
        start = 10 + syncsafe_value(content[6:10]) if content[:3] == b"ID3" else 0
        audio = content[start:]
    else:
        at, last = 4, False
        while not last:
            last, size = content[at] & 0x80, int.from_bytes(content[at + 1:at + 4], "big")
            at += 4 + size
        audio = content[at:]
    return hashlib.sha256(audio).hexdigest()


def host_read_meta(path):
    return host_read(path)[0]


def host_send(path):
    """What the tag writer gets when a track is sent to a device: the fields read, plus
    SENT_TO_DEVICE."""
    fields = [(name, [value], None) for name, value in host_read_meta(path)]
    host_write(path, fields + [("SENT_TO_DEVICE", [SENT], None)])


SENT = "2026-12-13 01:02:03"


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

    def assert_id3_has_host_fields(self, tags, version=4):
        self.assertEqual(tags.version[:2], (2, version))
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
                self.assert_id3_has_host_fields(back, version)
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

    def test_sending_keeps_every_id3_frame_byte_for_byte_in_its_version(self):
        mp3_tail = b"APETAGEX-ish trailer bytes" + b"TAG" + bytes(125)
        for version in (3, 4):
            for kind in ("mp3", "wav"):
                with self.subTest(version=version, kind=kind):
                    tag = awkward_tag(version)
                    if kind == "mp3":
                        path = self.file(f"a{version}.mp3", tag + mpeg_bytes() + mp3_tail)
                    else:
                        path = self.file(f"a{version}.wav", odd_wav(tag)[0])
                    before = mutagen.File(path)
                    digest = audio_digest(path)
                    host_send(path)

                    with open(path, "rb") as f:
                        content = f.read()
                    if kind == "mp3":
                        written = content[:10 + syncsafe_value(content[6:10])]
                        self.assertTrue(content.endswith(mpeg_bytes() + mp3_tail))
                    else:
                        written = [c[8:] for cid, c in riff_chunks(content)[0] if cid == b"id3 "][0]
                    self.assertEqual(audio_digest(path), digest)
                    old_version, old_frames = id3_frames(tag)
                    new_version, new_frames = id3_frames(written)
                    self.assertEqual(new_version, old_version)
                    self.assertEqual(new_frames[:-1], old_frames)
                    self.assertEqual(new_frames[-1][:2], ("TXXX", b"\x00\x00"))

                    after = mutagen.File(path)
                    self.assertEqual(after.tags.version[:2], (2, version))
                    self.assertEqual(after.tags["TXXX:SENT_TO_DEVICE"].text, [SENT])
                    self.assertEqual(after.tags["TXXX:Mood"].text, ["calm"])  # decompressed by mutagen
                    self.assertEqual(after.tags["APIC:"].data, PICTURE)
                    self.assertEqual(after.tags["TIT2"].text, ["Old"])
                    self.assertEqual(after.tags.unknown_frames, before.tags.unknown_frames)
                    self.assertTrue(any(b"PRIV" in raw for raw in after.tags.unknown_frames))  # the encrypted one
                    self.assertIn(("SENT_TO_DEVICE", SENT), host_read_meta(path))

    def test_a_changed_field_is_rewritten_in_the_tags_version(self):
        # Version 2.3 takes ISO-8859-1 or UTF-16, never UTF-8; its year frame holds a year only.
        for version, title, date in ((3, "Tïtle ♫", "2001"), (3, "Plain", "2001-02-03"), (4, "Tïtle ♫", "2001")):
            with self.subTest(version=version, title=title, date=date):
                path = self.file("c.mp3", awkward_tag(version) + mpeg_bytes())
                host_write(path, [("title", [title], None), ("artist", ["Artist"], None), ("date", [date], None)])
                back = mutagen.id3.ID3(path)
                self.assertEqual(back.version[:2], (2, version))
                self.assertEqual(back["TIT2"].text, [title])
                self.assertEqual(str(back["TDRC"].text[0]), date)
                self.assertEqual(back["TXXX:Mood"].text, ["calm"])
                with open(path, "rb") as f:
                    _, frames = id3_frames(f.read())
                ids = [fid for fid, _, _ in frames]
                self.assertNotIn("TDAT", ids)  # the old date's day went with it
                self.assertEqual(ids.count("TIT2"), 1)
                for fid, _, stored in frames:
                    if fid in ("TIT2", "TYER", "TDRC"):
                        self.assertIn(stored[0], (0, 1) if version == 3 else (3,), fid)
                self.assertEqual(sorted(host_read_meta(path)),
                                 sorted([("title", title), ("artist", "Artist"), ("date", date)]))

    def test_wav_chunks_stay_byte_for_byte_and_in_order(self):
        for with_id3 in (False, True):
            with self.subTest(with_id3=with_id3):
                content, audio = odd_wav(awkward_tag(3) if with_id3 else None)
                path = self.file("o.wav", content)
                self.assertEqual(host_read_meta(path)[0], ("title", "Old" if with_id3 else "Info title"))
                host_send(path)
                with open(path, "rb") as f:
                    written = f.read()
                old_chunks, old_rest = riff_chunks(content)
                new_chunks, new_rest = riff_chunks(written)
                self.assertEqual(struct.unpack("<I", written[4:8])[0] + 8, len(written) - len(new_rest))
                self.assertEqual(new_rest, old_rest)
                self.assertEqual([c for c in new_chunks if c[0] != b"id3 "], [c for c in old_chunks if c[0] != b"id3 "])
                ids = [cid for cid, _ in new_chunks]
                expect = [cid for cid, _ in old_chunks] + ([] if with_id3 else [b"id3 "])
                self.assertEqual(ids, expect)  # the tags in their old place, or a new chunk at the end
                self.assertEqual(hashlib.sha256(audio).hexdigest(), audio_digest(path))
                wave = mutagen.wave.WAVE(path)
                self.assertEqual(wave.tags["TXXX:SENT_TO_DEVICE"].text, [SENT])
                self.assertEqual(wave.info.sample_rate, 8000)

    def test_the_audio_never_changes_when_tags_are_written(self):
        cases = [("w.wav", wav_bytes()[0]), ("w.wav", odd_wav()[0]), ("m.mp3", mpeg_bytes() + b"TAG" + bytes(125)),
                 ("m.mp3", awkward_tag(3) + mpeg_bytes()), ("f.flac", flac_bytes())]
        for name, content in cases:
            with self.subTest(name=name, size=len(content)):
                path = self.file(name, content)
                digest = audio_digest(path)
                for fields in (HOST_FIELDS, [("title", ["x" * 5000], None)], []):
                    host_write(path, fields)
                    self.assertEqual(audio_digest(path), digest)
                    self.assertIsNotNone(mutagen.File(path))

    def test_ape_and_id3v1_tags_after_mp3_audio_stay_as_they_are(self):
        path = self.file("ape.mp3", mpeg_bytes())
        ape = mutagen.apev2.APEv2()
        ape["Title"] = "Ape title"
        ape["Cover Art (Front)"] = mutagen.apev2.APEValue(b"cover\x00" + bytes(range(100)), mutagen.apev2.BINARY)
        ape.save(path)
        with open(path, "ab") as f:
            f.write(b"TAG" + b"v1 title".ljust(30, b"\x00") + bytes(95))
        with open(path, "rb") as f:
            original = f.read()
        host_write(path, HOST_FIELDS)
        host_send(path)
        with open(path, "rb") as f:
            self.assertTrue(f.read().endswith(original))
        self.assertEqual(str(mutagen.apev2.APEv2(path)["Title"]), "Ape title")


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
