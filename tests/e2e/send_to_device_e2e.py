#!/usr/bin/python3
"""Send to Device as a user meets it: vlhost.exe with vel_porter, tracks added to a
playlist, selected, and sent through the real context menu; MP3 conversion by the real
lame (started in the Wine prefix through the project's launcher); the copies, their
audio and their tags read back on the Linux side by lame and mutagen. Also "Select..."
with its dialog pressed by the host, cover art, naming, the conversion question, the
processing command, and runs that fail. ShippedBuildSmoke runs only when named (the
32-bit smoke suite does).

Usage: send_to_device_e2e.py WINE_RUN BIN_DIR WORK_DIR [unittest args]
Runs with Debian's /usr/bin/python3, which has python3-mutagen."""

import os
import shutil
import struct
import sys
import time
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from audio_fixtures import (channel_samples, decode_mp3, encode_mp3, read_tags, tag_file, tone_share,  # noqa: E402
                            TONES, windows_path, write_flac_header_only, write_tone_wav)
from host_process import run_vlhost  # noqa: E402
from porter_config import VARIABLES, encoder_in_prefix, porter_stream, wine_prefix_of  # noqa: E402

WINE_RUN, BIN, WORK = sys.argv[1:4]
del sys.argv[1:4]

PREFIX = wine_prefix_of(WINE_RUN)
# The launcher stands in for the encoder where the default setting looks for it.
ENCODER_IN_PREFIX = encoder_in_prefix(PREFIX)
LAUNCHER = os.path.join(BIN, "lame_launcher.exe")
MP3_FRAME = 1152

# Send to Device's own commands, and a command of the test component vel_menu_probe.
DEFAULT_COMMAND = "{9AEDBAC1-D218-4004-9F92-E220C5B1B375}"
PROBE_PRINT_COMMAND = "{5E0C1B7A-3F42-4D8E-9A61-2B7C9D4E8F10}"

def porter_strings(stream):
    """The string variables of a stored vel_porter configuration, by name."""
    names = {uuid.UUID(guid_text).bytes_le: name for name, (guid_text, kind) in VARIABLES.items() if kind == "string"}
    found, at = {}, 0
    while at < len(stream):
        key, size = stream[at:at + 16], struct.unpack("<I", stream[at + 16:at + 20])[0]
        if key in names:
            found[names[key]] = stream[at + 20:at + 20 + size].decode("utf-8")
        at += 20 + size
    return found


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def prefix_path(windows):
    """The Linux path of a C: path inside the Wine prefix."""
    assert windows[:3].upper() == "C:\\", windows
    return os.path.join(PREFIX, "drive_c", *windows[3:].split("\\"))


class HostRunCase(unittest.TestCase):
    """A fresh profile, music folder and device folder per test, and runs of the host on them."""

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

    def stored_configuration(self):
        return os.path.join(self.profile, "configuration", "vel_porter.dll.cfg")

    def run_host(self, stream, *actions, components=(), timeout=300):
        """One host run with `stream` as vel_porter's stored configuration; with
        `components` (DLL paths), those alone are loaded."""
        with open(self.stored_configuration(), "wb") as f:
            f.write(stream)
        args = [WINE_RUN, os.path.join(BIN, "vlhost.exe"), "--profile", windows_path(self.profile), "--hidden",
                "--stdout", "--skip-startup"]
        if components:
            folder = os.path.join(self.work, "components")
            os.makedirs(folder)
            for dll in components:
                shutil.copy(dll, folder)
            args += ["--components", windows_path(folder)]
        return run_vlhost(args + list(actions) + ["--quit"], timeout)

    def send(self, stream, *, answer=None, command="Send to Device/Default", select="all", extra=(), add=True,
             presses=(), components=(), timeout=300):
        """Adds the music folder to the playlist (saved in the profile, so once per test),
        selects and runs the command; `presses` ("Window|Control") are pressed while it runs."""
        actions = (["--playlist-add", windows_path(self.music)] if add else []) + ["--select", select]
        if answer:
            actions += ["--answer", answer]
        actions += [*extra, "--context", command]
        for press in presses:
            actions += ["--press", press]
        return self.run_host(stream, *actions, components=components, timeout=timeout)

    def saved_strings(self):
        """vel_porter's string variables as the host saved them at exit."""
        with open(self.stored_configuration(), "rb") as f:
            return porter_strings(f.read())

    def add_tracks(self, tracks, seconds=0.2):
        """Tone WAVs tagged (artist, album, title), by path relative to the music folder."""
        for relative, artist, album, title in tracks:
            path = os.path.join(self.music, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            write_tone_wav(path, seconds)
            tag_file(path, artist, album, title)

    def device_files(self):
        found = []
        for folder, _, files in os.walk(self.device):
            found += [os.path.relpath(os.path.join(folder, name), self.device) for name in files]
        return sorted(found)

    def check_default_run_with_conversion(self, sources, timeout=300):
        """"Default" on tone WAVs (file, seconds, rate, channels, bits, title) answered yes:
        MP3 copies named from the tags, with the tones, channels, length and tags."""
        for name, seconds, rate, channels, bits, title in sources:
            path = os.path.join(self.music, name)
            write_tone_wav(path, seconds, rate=rate, channels=channels, bits=bits)
            tag_file(path, "Artist", "Album", title)
        code, lines = self.send(porter_stream(device_paths=self.device_pattern()), answer="yes", timeout=timeout)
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


class SendToDeviceTests(HostRunCase):
    def test_default_run_converts_wavs_to_mp3s_named_from_their_tags(self):
        self.check_default_run_with_conversion([  # file, seconds, rate, channels, bits, title
            ("a.wav", 2.0, 44100, 1, 16, "Mono Sixteen"),
            ("b.wav", 1.5, 48000, 2, 24, "Stereo TwentyFour"),
            ("c.wav", 1.0, 44100, 2, 16, "Stereo Sixteen"),
            ("d.wav", 2.0, 48000, 1, 24, "Mono TwentyFour"),
        ])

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

    def test_tagging_twice_leaves_one_value_the_newer_time(self):
        path = os.path.join(self.music, "s.mp3")
        wav = os.path.join(self.work, "tone.wav")
        write_tone_wav(wav, 0.5)
        encode_mp3(wav, path)
        tag_file(path, "A", "B", "S")
        stream = porter_stream(device_paths=self.device_pattern(), tag_sources=1)
        sent = []
        for run in range(2):
            # The shell would ask before replacing the first run's copy.
            shutil.rmtree(self.device, ignore_errors=True)
            if run:
                time.sleep(1.1)  # the send time counts seconds
            code, lines = self.send(stream, add=run == 0)
            self.assertEqual(0, code, "\n".join(lines))
            if run == 0:
                # The copy was made before its source was tagged.
                self.assertNotIn("TXXX:SENT_TO_DEVICE", read_tags(os.path.join(self.device, "A", "B", "S.mp3")))
            sent.append(read_tags(path).get("TXXX:SENT_TO_DEVICE"))
        self.assertIsNotNone(sent[1], read_tags(path))
        self.assertEqual(1, len(sent[1]), sent)
        self.assertRegex(sent[1][0], r"^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$")
        # The text's order is the time's order.
        self.assertGreater(sent[1][0], sent[0][0])


class DestinationDialogTests(HostRunCase):
    """"Select..." through the destination dialog, its buttons pressed by the host. The
    host presses buttons only: the combo box shows what the dialog selects from the
    remembered destination, a list line that begins with it (ignoring case) or the
    remembered text itself as an extra item."""

    TRACKS = [("a.wav", "Artist", "Album", "One"), ("b.wav", "Artist", "Album", "Two")]

    def lines(self):
        # Line 0 is what "Default" takes; the dialog lists the lines sorted.
        return [self.device_pattern("Beta\\%artist% - %title%"), self.device_pattern("Alpha\\%title%")]

    def select(self, remembered, *presses, save_as=None):
        self.add_tracks(self.TRACKS, seconds=1.0)
        stream = porter_stream(device_paths="\r\n".join(self.lines()), last_destination=remembered,
                               prompt_conversion=0)
        return self.send(stream, command="Send to Device/Select...", extra=["--save-as", save_as] if save_as else [],
                         presses=["Send To Device|" + press for press in presses])

    def test_ok_copies_to_the_shown_destination_and_remembers_it(self):
        typed = self.device_pattern("Gamma\\%title%")
        cases = [  # remembered before, the destination the dialog shows, the copies
            ("", self.lines()[1], ["Alpha/One.wav", "Alpha/Two.wav"]),
            (windows_path(self.device).lower() + "\\beta", self.lines()[0],
             ["Beta/Artist - One.wav", "Beta/Artist - Two.wav"]),
            (typed, typed, ["Gamma/One.wav", "Gamma/Two.wav"]),
        ]
        for remembered, shown, copies in cases:
            with self.subTest(remembered=remembered):
                self.setUp()
                code, lines = self.select(remembered, "OK")
                self.assertEqual(0, code, "\n".join(lines))
                self.assertIn("Pressed: Send To Device | OK", lines)
                self.assertEqual(["Send to Device: " + shown], [l for l in lines if l.startswith("Send to Device:")])
                self.assertEqual([os.path.normpath(c) for c in copies], self.device_files())
                self.assertFalse([line for line in lines if line.startswith("Playlist written")], lines)
                self.assertEqual(shown, self.saved_strings().get("last_destination"))

    def test_export_writes_a_playlist_of_the_copies_beside_them(self):
        playlist = os.path.join(self.device, "Beta", "copies.m3u8")
        code, lines = self.select(windows_path(self.device) + "\\Beta", "Export playlist?", "OK",
                                  save_as=windows_path(playlist))
        self.assertEqual(0, code, "\n".join(lines))
        self.assertIn("Playlist written: " + windows_path(playlist) + " (2 tracks)", lines)
        self.assertEqual(["Beta/Artist - One.wav", "Beta/Artist - Two.wav", "Beta/copies.m3u8"],
                         [f.replace(os.sep, "/") for f in self.device_files()])
        # The copies' own tags, and paths relative to the playlist's folder.
        with open(playlist, "rb") as f:
            self.assertEqual(b"#EXTM3U\r\n"
                             b"#EXTINF:1,Artist - One\r\nArtist - One.wav\r\n"
                             b"#EXTINF:1,Artist - Two\r\nArtist - Two.wav\r\n", f.read())

    def test_cancel_ends_the_run_before_anything_happens(self):
        remembered = self.device_pattern("Gamma\\%title%")
        code, lines = self.select(remembered, "Cancel")
        self.assertEqual(0, code, "\n".join(lines))
        self.assertIn("Pressed: Send To Device | Cancel", lines)
        self.assertFalse([line for line in lines if line.startswith("Send to Device:")], lines)
        self.assertFalse(os.path.exists(self.device))
        self.assertEqual(remembered, self.saved_strings().get("last_destination"))


class CoverArtTests(HostRunCase):
    def test_each_destination_folder_gets_the_cover_of_its_first_track(self):
        self.add_tracks([
            ("First/1.wav", "Band", "Shared", "One"),     # a cover; the first track of Band/Shared
            ("First/2.wav", "Band", "Shared", "Two"),
            ("Second/3.wav", "Band", "Shared", "Three"),  # its own cover, same destination folder
            ("Single/4.wav", "Band", "Own", "Four"),      # one folder of two tracks, one destination
            ("Single/5.wav", "Band", "Own", "Five"),
            ("Bare/6.wav", "Band", "Bare", "Six"),        # no cover at all
        ])
        for folder in ("First", "Second", "Single"):
            with open(os.path.join(self.music, folder, "cover.jpg"), "wb") as f:
                f.write(b"\xff\xd8\xff cover of " + folder.encode())
        stream = porter_stream(device_paths=self.device_pattern(), prompt_conversion=0, copy_cover_art=1)
        code, lines = self.send(stream)
        self.assertEqual(0, code, "\n".join(lines))
        self.assertFalse([line for line in lines if line.startswith("WARNING")], lines)
        covers = {os.path.dirname(f): read_bytes(os.path.join(self.device, f))
                  for f in self.device_files() if f.endswith("cover.jpg")}
        self.assertEqual({os.path.join("Band", "Shared"): b"\xff\xd8\xff cover of First",
                          os.path.join("Band", "Own"): b"\xff\xd8\xff cover of Single"}, covers)
        self.assertEqual(6, len([f for f in self.device_files() if f.endswith(".wav")]))


class NamingTests(HostRunCase):
    def test_names_from_patterns(self):
        # The work folder's path must have no dot of its own for the patterns below.
        self.assertNotIn(".", windows_path(self.work))
        self.add_tracks([("1.wav", "A", "B", "One"), ("2.wav", "A", "B", "AC/DC: Live?"),
                         ("3.wav", "A", "B", "Four....Dots"), ("4.wav", "A", "B", "Alpha")])
        no_dot = self.device_pattern("%list_index% %title%")
        dotted_folder = windows_path(self.work) + "\\device.old\\%title%"
        cases = [  # selection, command, pattern used, copies (relative to the work folder)
            # No dot: the source's extension is added; numbered 1, 2, 3 in selection order.
            ("2..4", "Send to Device/Default", no_dot,
             ["device/1 AC_DC_ Live_.wav", "device/2 Four___.Dots.wav", "device/3 Alpha.wav"]),
            # The only dot is in a folder name: no extension.
            ("4", "Send to Device/Select...", dotted_folder, ["device.old/Alpha"]),
        ]
        actions = ["--playlist-add", windows_path(self.music)]
        for selection, command, _, _ in cases:
            actions += ["--select", selection, "--context", command]
            if command.endswith("Select..."):
                actions += ["--press", "Send To Device|OK"]
        stream = porter_stream(device_paths=no_dot + "\r\n" + dotted_folder, last_destination=dotted_folder,
                               prompt_conversion=0)
        code, lines = self.run_host(stream, *actions)
        self.assertEqual(0, code, "\n".join(lines))
        self.assertEqual(["Send to Device: " + pattern for _, _, pattern, _ in cases],
                         [line for line in lines if line.startswith("Send to Device:")])
        made = []
        for folder in ("device", "device.old"):
            for root, _, files in os.walk(os.path.join(self.work, folder)):
                made += [os.path.relpath(os.path.join(root, name), self.work).replace(os.sep, "/") for name in files]
        self.assertEqual(sorted(c for *_, copies in cases for c in copies), sorted(made))


class ConversionQuestionTests(HostRunCase):
    def test_nine_tracks_are_listed_ten_are_counted(self):
        names = [f"{n:02}.wav" for n in range(1, 11)]
        self.add_tracks([(name, "A", "B", "T" + name[:2]) for name in names], seconds=0.05)
        question = "The following files appear to not be mp3 filess.  Would you like to convert them to mp3?\\n\\n"
        listing = "".join("file://" + windows_path(os.path.join(self.music, name)) + "\\n" for name in names[1:])
        expected = [
            "[message box] vel_porter | 0x4 | " + question + listing + " -> no",
            "[message box] vel_porter | 0x4 | The list contains 10 files that appear to not be mp3 filess.  "
            "Would you like to convert them to mp3?\\n\\n -> no",
        ]
        stream = porter_stream(device_paths=self.device_pattern("%list_index% %title%"))
        code, lines = self.run_host(stream, "--playlist-add", windows_path(self.music), "--answer", "no",
                                    "--answer", "no", "--select", "2..10", "--context", "Send to Device/Default",
                                    "--select", "all", "--context", "Send to Device/Default")
        self.assertEqual(0, code, "\n".join(lines))
        self.assertEqual(expected, [line for line in lines if line.startswith("[message box]")])
        # Declined: both runs copied the WAVs as they are.
        copies = [f"{i} T{i + 1:02}.wav" for i in range(1, 10)] + [f"{i} T{i:02}.wav" for i in range(1, 11)]
        self.assertEqual(sorted(copies), self.device_files())


class ProcessingCommandTests(HostRunCase):
    """The chosen context-menu command run on the copies; only vel_porter and the test
    component vel_menu_probe are loaded."""

    PROBE = os.path.join(BIN, "test-components", "vel_menu_probe.dll")
    PORTER = os.path.join(BIN, "components", "vel_porter.dll")

    def test_processing_command_runs_on_the_copies(self):
        self.add_tracks([("a.wav", "A", "B", "One"), ("b.wav", "A", "B", "Two")])
        stream = porter_stream(device_paths=self.device_pattern(), prompt_conversion=0, process_destinations=1,
                               process_command=PROBE_PRINT_COMMAND)
        code, lines = self.send(stream, components=[self.PORTER, self.PROBE])
        self.assertEqual(0, code, "\n".join(lines))
        copies = [os.path.join(self.device, "A", "B", name) for name in ("One.wav", "Two.wav")]
        for copy in copies:
            self.assertTrue(os.path.isfile(copy), copy)
        start = lines.index("menu probe: Print on 2 track(s)")
        self.assertEqual(["menu probe: file://" + windows_path(copy) for copy in copies], lines[start + 1:start + 3])

    def test_own_default_as_processing_command_runs_once_on_the_copies(self):
        self.add_tracks([("a.wav", "A", "B", "One")])
        stream = porter_stream(device_paths=self.device_pattern(), prompt_conversion=0, process_destinations=1,
                               process_command=DEFAULT_COMMAND)
        code, lines = self.send(stream, components=[self.PORTER])
        self.assertEqual(0, code, "\n".join(lines))
        # The user's run, and one run on its copies that processes nothing further.
        self.assertEqual(2, len([line for line in lines if line.startswith("Send to Device: ")]), lines)
        self.assertEqual(["WARNING : the copies of a run started by the processing command are not processed again"],
                         [line for line in lines if "processed again" in line])
        self.assertEqual([os.path.join("A", "B", "One.wav")], self.device_files())


class FailureTests(HostRunCase):
    def test_undecodable_track_ends_the_run_and_its_temporary_files_go(self):
        self.add_tracks([("a.wav", "A", "B", "One"), ("b.wav", "A", "B", "Two")])
        write_flac_header_only(os.path.join(self.music, "c.flac"), "A", "B", "Three")
        code, lines = self.send(porter_stream(device_paths=self.device_pattern()), answer="yes")
        self.assertEqual(4, code, "\n".join(lines))  # a failed --context
        failure = "Context menu command Send to Device/Default failed: FLAC decoding is not supported by this host"
        self.assertEqual(failure, lines[-2], "\n".join(lines))
        self.assertNotIn("Conversion Complete", lines)
        self.assertEqual(2, len([line for line in lines if line.startswith("Encoding ")]))
        # Every temporary file the run made, the failed track's included, is named and gone.
        made = [line.rsplit(" => ", 1)[1] for line in lines if line.startswith("Decoding ")]
        self.assertEqual(3, len(made))
        start = lines.index("Deleting temporary files: ")
        self.assertEqual([f"   {path}{suffix}" for path in made for suffix in ("", ".mp3")],
                         lines[start + 1:start + 7])
        for path in made:
            self.assertFalse(os.path.exists(prefix_path(path)), path)
            self.assertFalse(os.path.exists(prefix_path(path + ".mp3")), path)
        self.assertFalse(os.path.exists(self.device))

    def test_failed_copy_leaves_the_sources_untagged(self):
        missing_drive = "R:"
        self.assertFalse(os.path.exists(os.path.join(PREFIX, "dosdevices", missing_drive.lower())))
        path = os.path.join(self.music, "s.mp3")
        wav = os.path.join(self.work, "tone.wav")
        write_tone_wav(wav, 0.5)
        encode_mp3(wav, path)
        tag_file(path, "A", "B", "S")
        stream = porter_stream(device_paths=missing_drive + "\\Music\\%title%", tag_sources=1)
        code, lines = self.send(stream)
        self.assertEqual(0, code, "\n".join(lines))
        self.assertIn("WARNING : copy to device failed", lines)
        self.assertIn(f"WARNING : {windows_path(path)}: not copied to R:\\Music\\S.mp3", lines)
        self.assertIn(f"WARNING : {windows_path(path)}: not tagged with SENT_TO_DEVICE: it was not copied", lines)
        self.assertNotIn("TXXX:SENT_TO_DEVICE", read_tags(path))



class ShippedBuildSmoke(HostRunCase):
    """For the 32-bit smoke suite, which names this class: one host run (the emulated
    Wine takes about a minute per process) converting one 24-bit stereo track."""

    def test_default_run_converts_a_track(self):
        self.check_default_run_with_conversion([("a.wav", 1.0, 48000, 2, 24, "Stereo TwentyFour")], timeout=900)


class UnreachedCaseTests(HostRunCase):
    def test_default_with_the_default_device_paths_uses_the_default_pattern(self):
        """No device paths stored: "Default" takes Z:\\Music\\%artist%\\%album%\\%title%.$ext(%_path%)
        without a dialog (one would block the run: the host presses nothing). Z: is the
        root filesystem in the prefix, so the artist is unique to this run and its folder
        is removed afterwards."""
        artist = "vl-e2e-" + uuid.uuid4().hex
        write_flac_header_only(os.path.join(self.music, "x.flac"), artist, "B", "T")
        music_existed = os.path.exists("/Music")
        try:
            code, lines = self.send(porter_stream(prompt_conversion=0), timeout=120)
            self.assertEqual(0, code, "\n".join(lines))
            self.assertEqual(["Send to Device: Z:\\Music\\%artist%\\%album%\\%title%.$ext(%_path%)"],
                             [line for line in lines if line.startswith("Send to Device:")])
            self.assertFalse([line for line in lines if line.startswith(("[message box]", "WARNING"))], lines)
            self.assertEqual(read_bytes(os.path.join(self.music, "x.flac")),
                             read_bytes(os.path.join("/Music", artist, "B", "T.flac")))
        finally:
            shutil.rmtree(os.path.join("/Music", artist), ignore_errors=True)
            if not music_existed:
                shutil.rmtree("/Music", ignore_errors=True)

    def test_converted_track_finds_its_cover_and_its_source_is_tagged(self):
        self.add_tracks([("album/t.wav", "A", "B", "T")], seconds=0.5)
        cover = os.path.join(self.music, "album", "cover.jpg")
        with open(cover, "wb") as f:
            f.write(b"\xff\xd8 not really a picture")
        stream = porter_stream(device_paths=self.device_pattern(), copy_cover_art=1, tag_sources=1)
        code, lines = self.send(stream, answer="yes")
        self.assertEqual(0, code, "\n".join(lines))
        self.assertIn("Conversion Complete", lines)
        self.assertEqual([os.path.join("A", "B", "T.mp3"), os.path.join("A", "B", "cover.jpg")], self.device_files())
        self.assertEqual(read_bytes(cover), read_bytes(os.path.join(self.device, "A", "B", "cover.jpg")))
        source_tags = read_tags(os.path.join(self.music, "album", "t.wav"))
        self.assertEqual(1, len(source_tags.get("TXXX:SENT_TO_DEVICE", [])), source_tags)
        self.assertNotIn("TXXX:SENT_TO_DEVICE", read_tags(os.path.join(self.device, "A", "B", "T.mp3")))


def load_tests(loader, tests, pattern):
    """A run without test names leaves the smoke class out: the other classes cover it."""
    return unittest.TestSuite(suite for suite in tests
                              if not any(isinstance(test, ShippedBuildSmoke) for test in suite))


if __name__ == "__main__":
    unittest.main(verbosity=2)
