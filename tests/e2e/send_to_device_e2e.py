#!/usr/bin/python3
"""Send to Device as a user meets it: vlhost.exe with vel_porter, tracks added to a
playlist, selected, and sent through the real context menu; MP3 conversion by the real
lame (started in the Wine prefix through the project's launcher); the copies, their
audio and their tags read back on the Linux side by lame and mutagen.

Usage: send_to_device_e2e.py WINE_RUN BIN_DIR WORK_DIR [unittest args]
Runs with Debian's /usr/bin/python3, which has python3-mutagen."""

import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from audio_fixtures import (channel_samples, decode_mp3, encode_mp3, read_tags, tag_file, tone_share,  # noqa: E402
                            TONES, wav_info, windows_path, write_flac_header_only, write_tone_wav)
from porter_config import encoder_in_prefix, porter_stream, wine_prefix_of  # noqa: E402

WINE_RUN, BIN, WORK = sys.argv[1:4]
del sys.argv[1:4]

PREFIX = wine_prefix_of(WINE_RUN)
# The launcher stands in for the encoder where the default setting looks for it.
ENCODER_IN_PREFIX = encoder_in_prefix(PREFIX)
LAUNCHER = os.path.join(BIN, "lame_launcher.exe")
MP3_FRAME = 1152


def prefix_path(windows):
    """The Linux path of a C: path inside the Wine prefix."""
    assert windows[:3].upper() == "C:\\", windows
    return os.path.join(PREFIX, "drive_c", *windows[3:].split("\\"))


class SendToDeviceTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(os.path.dirname(ENCODER_IN_PREFIX), exist_ok=True)
        shutil.copyfile(LAUNCHER, ENCODER_IN_PREFIX)

    def setUp(self):
        self.work = os.path.join(WORK, self.id().split(".")[-1])
        shutil.rmtree(self.work, ignore_errors=True)
        self.profile = os.path.join(self.work, "profile")
        self.music = os.path.join(self.work, "music")
        self.device = os.path.join(self.work, "device")
        os.makedirs(os.path.join(self.profile, "configuration"))
        os.makedirs(self.music)

    def device_pattern(self, tail="%artist%\\%album%\\%title%"):
        return windows_path(self.device) + "\\" + tail

    def run_host(self, stream, *actions, timeout=300):
        with open(os.path.join(self.profile, "configuration", "vel_porter.dll.cfg"), "wb") as f:
            f.write(stream)
        args = [WINE_RUN, os.path.join(BIN, "vlhost.exe"), "--profile", windows_path(self.profile), "--hidden",
                "--stdout", "--skip-startup", *actions, "--quit"]
        result = subprocess.run(args, capture_output=True, text=True, timeout=timeout)
        return result.returncode, [line.rstrip("\r") for line in result.stdout.splitlines()]

    def send(self, stream, *, answer=None, command="Send to Device/Default", select="all", extra=(), add=True):
        """Adds the music folder to the playlist (saved in the profile, so once per test),
        selects and runs the command."""
        actions = (["--playlist-add", windows_path(self.music)] if add else []) + ["--select", select]
        if answer:
            actions += ["--answer", answer]
        actions += [*extra, "--context", command]
        return self.run_host(stream, *actions)

    def device_files(self):
        found = []
        for folder, _, files in os.walk(self.device):
            found += [os.path.relpath(os.path.join(folder, name), self.device) for name in files]
        return sorted(found)

    def test_default_run_converts_wavs_to_mp3s_named_from_their_tags(self):
        sources = [  # file, seconds, rate, channels, bits, title
            ("a.wav", 2.0, 44100, 1, 16, "Mono Sixteen"),
            ("b.wav", 1.5, 48000, 2, 24, "Stereo TwentyFour"),
            ("c.wav", 1.0, 44100, 2, 16, "Stereo Sixteen"),
            ("d.wav", 2.0, 48000, 1, 24, "Mono TwentyFour"),
        ]
        for name, seconds, rate, channels, bits, title in sources:
            path = os.path.join(self.music, name)
            write_tone_wav(path, seconds, rate=rate, channels=channels, bits=bits)
            tag_file(path, "Artist", "Album", title)
        code, lines = self.send(porter_stream(device_paths=self.device_pattern()), answer="yes")
        self.assertEqual(0, code, "\n".join(lines))
        self.assertIn("Send to Device: " + self.device_pattern(), lines)
        self.assertIn("Conversion Complete", lines)
        self.assertEqual([os.path.join("Artist", "Album", title + ".mp3") for *_, title in sorted(sources, key=lambda s: s[5])],
                         self.device_files())
        for name, seconds, rate, channels, bits, title in sources:
            copy = os.path.join(self.device, "Artist", "Album", title + ".mp3")
            with self.subTest(source=name):
                decoded_channels, decoded_rate, frames, width, data = decode_mp3(copy, os.path.join(self.work, name + ".decoded.wav"))
                self.assertEqual((channels, rate), (decoded_channels, decoded_rate))
                self.assertLessEqual(abs(frames - int(seconds * rate)), MP3_FRAME)
                for c in range(channels):
                    self.assertGreater(tone_share(channel_samples(data, channels, width, c), rate, TONES[c]), 0.9)
                tags = read_tags(copy)
                self.assertEqual((["Artist"], ["Album"], [title]), (tags.get("TPE1"), tags.get("TALB"), tags.get("TIT2")))
        # The temporary files are listed and gone: two per converted track.
        start = lines.index("Deleting temporary files: ")
        temporary = [line[3:] for line in lines[start + 1:start + 1 + 2 * len(sources)]]
        self.assertTrue(all(line.startswith("   ") for line in lines[start + 1:start + 1 + 2 * len(sources)]))
        self.assertEqual(2 * len(sources), len(set(temporary)))
        for path in temporary:
            self.assertTrue(os.path.isdir(os.path.dirname(prefix_path(path))), path)
            self.assertFalse(os.path.exists(prefix_path(path)), path)

    def test_mp3_sources_are_copied_without_a_question(self):
        wav = os.path.join(self.work, "tone.wav")
        write_tone_wav(wav, 1.0)
        for name in ("one.mp3", "TWO.MP3"):
            encode_mp3(wav, os.path.join(self.music, name))
            tag_file(os.path.join(self.music, name), "Band", "Record", name.split(".")[0])
        code, lines = self.send(porter_stream(device_paths=self.device_pattern()))
        self.assertEqual(0, code, "\n".join(lines))
        self.assertFalse([line for line in lines if line.startswith("[message box]")], lines)
        self.assertNotIn("Conversion Complete", lines)
        self.assertEqual([os.path.join("Band", "Record", "TWO.MP3"), os.path.join("Band", "Record", "one.mp3")],
                         self.device_files())
        with open(os.path.join(self.music, "one.mp3"), "rb") as a, \
                open(os.path.join(self.device, "Band", "Record", "one.mp3"), "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_declining_copies_the_sources_as_they_are(self):
        path = os.path.join(self.music, "t.wav")
        write_tone_wav(path, 0.5)
        tag_file(path, "A", "B", "T")
        code, lines = self.send(porter_stream(device_paths=self.device_pattern()), answer="no")
        self.assertEqual(0, code, "\n".join(lines))
        self.assertEqual([os.path.join("A", "B", "T.wav")], self.device_files())
        self.assertNotIn("Deleting temporary files: ", lines)

    def test_flac_source_is_named_from_its_vorbis_comment(self):
        write_flac_header_only(os.path.join(self.music, "x.flac"), "Flac Artist", "Flac Album", "Flac Title")
        code, lines = self.send(porter_stream(device_paths=self.device_pattern(), prompt_conversion=0))
        self.assertEqual(0, code, "\n".join(lines))
        self.assertEqual([os.path.join("Flac Artist", "Flac Album", "Flac Title.flac")], self.device_files())

    def test_sources_are_tagged_with_one_send_time_after_two_runs(self):
        path = os.path.join(self.music, "s.mp3")
        wav = os.path.join(self.work, "tone.wav")
        write_tone_wav(wav, 0.5)
        encode_mp3(wav, path)
        tag_file(path, "A", "B", "S")
        stream = porter_stream(device_paths=self.device_pattern(), tag_sources=1)
        for run in range(2):
            # The shell would ask before replacing the first run's copy.
            shutil.rmtree(self.device, ignore_errors=True)
            code, lines = self.send(stream, add=run == 0)
            self.assertEqual(0, code, "\n".join(lines))
            if run == 0:
                # The copy was made before its source was tagged.
                self.assertNotIn("TXXX:SENT_TO_DEVICE", read_tags(os.path.join(self.device, "A", "B", "S.mp3")))
        sent = read_tags(path).get("TXXX:SENT_TO_DEVICE")
        self.assertIsNotNone(sent, read_tags(path))
        self.assertEqual(1, len(sent))
        self.assertRegex(sent[0], r"^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$")


if __name__ == "__main__":
    unittest.main(verbosity=2)
