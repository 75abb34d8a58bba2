#!/usr/bin/python3
"""Send to Device benchmark, run by hand (figures in README.md's benchmarks): the whole
host run under wine64 against the Linux tools alone on the same files.

  conversion  an album of WAV tracks converted by "Send to Device/Default" (decode to
              raw PCM in the host, lame through the launcher, shell copy to the device
              folder) against `lame --vbr-new -V 5` on each file, one after the other;
              with the plug-in's time split into its parts (from the times its console
              lines arrive) and the launcher's start measured on its own
  copy        the same files copied unconverted by the shell copy against one `cp`
              (which copies inside the kernel) and against `dd bs=64K` per file (a copy
              through user space, as a Windows program's)
  memory      peak resident memory of vlhost, the launcher and lame while converting a
              ten-minute and a one-hour track (polled from /proc)

Host runs are reported whole and less the start-up and exit of the same host run with
the same playlist but without the command, so that Wine's start is shown apart.

The music is noise-like: per channel a chord of three notes that change every quarter
second under a decaying envelope, plus white noise 30 dB down, synthesised for six
seconds per track and repeated (the encoder's look-back is far shorter), 44.1 kHz,
16-bit, stereo, tagged with mutagen.

Usage: tests/bench/send_to_device_bench.py [--build build/win64] [--work DIR]
         [--runs 3] [--tracks 10] [--minutes 45] [--parts conversion,copy,memory]
Needs Debian's /usr/bin/python3 (python3-mutagen) and /usr/bin/lame; run it under a
display (scripts/display.sh) or wine-run starts xvfb-run for each host run."""

import argparse
import math
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import threading
import time
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from audio_fixtures import LAME, tag_file, windows_path  # noqa: E402
from porter_config import encoder_in_prefix, porter_stream, wine_prefix_of  # noqa: E402

RATE = 44100
LAME_OPTIONS = ["--vbr-new", "-V", "5"]
BLOCK_SECONDS = 6


def music_block(seed, seconds=BLOCK_SECONDS, channels=2):
    """Interleaved 16-bit samples of noise-like music (see the module's text)."""
    rng = random.Random(seed)
    frames = seconds * RATE
    note = RATE // 4
    out = bytearray()
    pack = struct.Struct("<h").pack
    chords = [[[440.0 * 2 ** (rng.randrange(-24, 13) / 12) for _ in range(3)] for _ in range(channels)]
              for _ in range(frames // note + 1)]
    for n in range(frames):
        chord = chords[n // note]
        envelope = math.exp(-4.0 * (n % note) / note)
        t = 2 * math.pi * n / RATE
        for c in range(channels):
            tone = sum(math.sin(t * f) for f in chord[c]) / 3
            value = 0.45 * envelope * tone + 0.014 * rng.uniform(-1.0, 1.0)
            out += pack(int(value * 32767))
    return bytes(out)


def write_music_wav(path, seconds, seed, channels=2):
    """`seconds` of music (the block repeated), kept when already there."""
    frames = int(seconds * RATE)
    if os.path.exists(path):
        with wave.open(path, "rb") as w:
            if (w.getnframes(), w.getnchannels()) == (frames, channels):
                return
    block = music_block(seed, channels=channels)
    width = 2 * channels
    with wave.open(path, "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(2)
        out.setframerate(RATE)
        left = frames * width
        while left:
            piece = block[:min(left, len(block))]
            out.writeframes(piece)
            left -= len(piece)


def album(folder, tracks, minutes):
    """`tracks` tagged WAV files of `minutes` in total; answers their paths."""
    os.makedirs(folder, exist_ok=True)
    paths = []
    for i in range(tracks):
        path = os.path.join(folder, f"{i + 1:02d}.wav")
        write_music_wav(path, minutes * 60 / tracks, seed=i)
        tag_file(path, "Bench Artist", "Bench Album", f"Track {i + 1:02d}", track=i + 1)
        paths.append(path)
    return paths


def median_of(runs, measure):
    times = [measure() for _ in range(runs)]
    return statistics.median(times), min(times), max(times)


def timed(args, **kwargs):
    start = time.monotonic()
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)
    return time.monotonic() - start


class process_watch:
    """Polls /proc while a run goes on: the highest peak resident size (VmHWM) seen per
    label, for processes of this Wine prefix whose command line holds the label's text."""

    def __init__(self, prefix, labels):
        self.prefix = ("WINEPREFIX=" + prefix).encode()
        self.labels = labels
        self.peaks = {label: 0 for label in labels}
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.poll, daemon=True)
        self.thread.start()

    def poll(self):
        while not self.stop.wait(0.05):
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    with open(f"/proc/{pid}/cmdline", "rb") as f:
                        cmdline = f.read().replace(b"\0", b" ").decode(errors="replace")
                    label = next((label for label, text in self.labels.items() if text in cmdline), None)
                    if label is None:
                        continue
                    with open(f"/proc/{pid}/environ", "rb") as f:
                        if self.prefix not in f.read().split(b"\0"):
                            continue
                    with open(f"/proc/{pid}/status") as f:
                        for line in f:
                            if line.startswith("VmHWM:"):
                                self.peaks[label] = max(self.peaks[label], int(line.split()[1]))
                except OSError:
                    continue  # ended meanwhile

    def finish(self):
        self.stop.set()
        self.thread.join()
        return self.peaks


class bench:
    def __init__(self, options):
        self.build = os.path.abspath(options.build)
        self.work = os.path.abspath(options.work)
        self.runs = options.runs
        self.wine_run = os.path.join(self.build, "wine-run")
        self.bin = os.path.join(self.build, "bin")
        self.prefix = wine_prefix_of(self.wine_run)
        launcher = encoder_in_prefix(self.prefix)
        os.makedirs(os.path.dirname(launcher), exist_ok=True)
        shutil.copyfile(os.path.join(self.bin, "lame_launcher.exe"), launcher)
        self.launcher = launcher
        # A player that sends tracks is already running: Wine's server is kept up for
        # the whole benchmark so that no run pays for starting it, and one host run
        # first loads what Wine reads from disk.
        self.wineserver = subprocess.Popen(["/usr/lib/wine/wineserver64", "--foreground", "--persistent"],
                                           env=dict(os.environ, WINEPREFIX=self.prefix), stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
        self.host_run(None, lambda device: porter_stream())

    def close(self):
        self.wineserver.terminate()
        self.wineserver.wait()

    def host_run(self, music, stream, command=None, answer=None, watch=None):
        """One whole host run on a fresh profile (the playlist is the music folder; None:
        no playlist):
        answers (seconds, [(seconds since start, console line)], peaks or None)."""
        run = os.path.join(self.work, "run")
        shutil.rmtree(run, ignore_errors=True)
        os.makedirs(os.path.join(run, "profile", "configuration"))
        os.makedirs(os.path.join(run, "device"))
        with open(os.path.join(run, "profile", "configuration", "vel_porter.dll.cfg"), "wb") as f:
            f.write(stream(windows_path(os.path.join(run, "device"))))
        actions = ["--playlist-add", windows_path(music), "--select", "all"] if music else []
        if answer:
            actions += ["--answer", answer]
        if command:
            actions += ["--context", command]
        args = [self.wine_run, os.path.join(self.bin, "vlhost.exe"), "--profile", windows_path(os.path.join(run, "profile")),
                "--hidden", "--stdout", "--skip-startup", *actions, "--quit"]
        watcher = process_watch(self.prefix, watch) if watch else None
        start = time.monotonic()
        host = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        lines = [(time.monotonic() - start, line.rstrip("\r\n")) for line in host.stdout]
        code = host.wait()
        elapsed = time.monotonic() - start
        peaks = watcher.finish() if watcher else None
        if code != 0:
            raise RuntimeError(f"the host ended with {code}:\n" + "\n".join(text for _, text in lines))
        return elapsed, lines, peaks

    def device_files(self):
        found = []
        for folder, _, files in os.walk(os.path.join(self.work, "run", "device")):
            found += files
        return sorted(found)

    def host_start(self, music):
        """The same host run without the command: Wine's and the host's start and exit,
        the playlist and the selection."""
        return median_of(self.runs, lambda: self.host_run(music, lambda device: porter_stream())[0])

    def conversion(self, tracks, minutes):
        music = os.path.join(self.work, "album")
        sources = album(music, tracks, minutes)
        out = os.path.join(self.work, "lame-out")
        os.makedirs(out, exist_ok=True)

        def lame_alone():
            start = time.monotonic()
            for path in sources:
                subprocess.run([LAME, *LAME_OPTIONS, path, os.path.join(out, os.path.basename(path) + ".mp3")], check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return time.monotonic() - start

        def stream(device):
            return porter_stream(device_paths=device + "\\%title%")

        parts = []

        def plugin():
            elapsed, lines, _ = self.host_run(music, stream, "Send to Device/Default", "yes")
            if self.device_files() != [f"Track {i + 1:02d}.mp3" for i in range(tracks)]:
                raise RuntimeError("the device folder holds " + ", ".join(self.device_files()))
            parts.append(split_conversion(lines, elapsed))
            return elapsed

        reference = median_of(self.runs, lame_alone)
        whole = median_of(self.runs, plugin)
        start = self.host_start(music)
        launcher = self.launcher_start()
        split = {key: statistics.median(p[key] for p in parts) for key in parts[0]}
        print(f"\n## Conversion: {tracks} tracks, {minutes} minutes of stereo 44.1 kHz 16-bit WAV, "
              f"median of {self.runs} (min-max)")
        print(f"lame alone, one file after the other: {figure(reference)}")
        print(f"plug-in, whole host run:               {figure(whole)}  ({whole[0] / reference[0]:.2f}x)")
        print(f"host run without the command:          {figure(start)}")
        less = whole[0] - start[0]
        print(f"plug-in less the host's start and exit: {less:.1f} s  ({less / reference[0]:.2f}x)")
        print(f"  of which: before the first track (Wine, host, playlist, question) {split['before']:.1f} s, "
              f"decoding to raw PCM {split['decode']:.1f} s, encoding (launcher and lame) {split['encode']:.1f} s, "
              f"after the last (copy to the device, clean-up, exit) {split['after']:.1f} s")
        print(f"  launcher start under Wine (lame.exe --version vs lame --version): {figure(launcher)}, "
              f"x{tracks} = {launcher[0] * tracks:.1f} s")

    def launcher_start(self):
        wine = median_of(self.runs, lambda: timed([self.wine_run, self.launcher, "--version"]))
        native = median_of(self.runs, lambda: timed([LAME, "--version"]))
        return tuple(w - n for w, n in zip(wine, native))

    def copy(self, tracks, minutes):
        music = os.path.join(self.work, "album")
        sources = album(music, tracks, minutes)
        target = os.path.join(self.work, "cp-out")

        def cp():
            shutil.rmtree(target, ignore_errors=True)
            os.makedirs(target)
            return timed(["cp", *sources, target])

        def dd():
            # cp copies inside the kernel (copy_file_range); this copy goes through user
            # space in 64 KiB blocks, as a Windows program's copy does.
            shutil.rmtree(target, ignore_errors=True)
            os.makedirs(target)
            start = time.monotonic()
            for path in sources:
                subprocess.run(["dd", f"if={path}", f"of={os.path.join(target, os.path.basename(path))}", "bs=64K",
                                "status=none"], check=True)
            return time.monotonic() - start

        def stream(device):
            return porter_stream(device_paths=device + "\\%title%", prompt_conversion=0)

        def plugin():
            elapsed, lines, _ = self.host_run(music, stream, "Send to Device/Default")
            if len(self.device_files()) != tracks:
                raise RuntimeError("the device folder holds " + ", ".join(self.device_files()))
            return elapsed

        size = sum(os.path.getsize(p) for p in sources) / 2**20
        reference = median_of(self.runs, cp)
        user_space = median_of(self.runs, dd)
        whole = median_of(self.runs, plugin)
        start = self.host_start(music)
        less = whole[0] - start[0]
        print(f"\n## Copy: the same {tracks} WAV files ({size:.0f} MiB), unconverted, median of {self.runs} (min-max)")
        print(f"cp:                                     {figure(reference)}")
        print(f"dd bs=64K, one file after the other:    {figure(user_space)}")
        print(f"plug-in, whole host run:                {figure(whole)}")
        print(f"host run without the command:           {figure(start)}")
        print(f"plug-in less the host's start and exit: {less:.2f} s  ({less / reference[0]:.2f}x cp, "
              f"{less / user_space[0]:.2f}x dd)")

    def memory(self):
        labels = {"vlhost": "vlhost.exe", "launcher": "lame.exe", "lame": LAME + " "}
        print("\n## Peak resident memory while converting one stereo 44.1 kHz track")
        for minutes in (10, 60):
            music = os.path.join(self.work, f"long-{minutes}")
            os.makedirs(music, exist_ok=True)
            path = os.path.join(music, "long.wav")
            write_music_wav(path, minutes * 60, seed=99)
            tag_file(path, "Bench Artist", "Bench Album", f"Long {minutes}")
            elapsed, _, peaks = self.host_run(music, lambda device: porter_stream(device_paths=device + "\\%title%"),
                                              "Send to Device/Default", "yes", watch=labels)
            print(f"{minutes:3d} minutes ({os.path.getsize(path) / 2**20:.0f} MiB WAV, {elapsed:.0f} s): " +
                  ", ".join(f"{label} {peaks[label] / 1024:.1f} MiB" for label in labels))


def split_conversion(lines, elapsed):
    """The plug-in's time by part, from when its console lines arrived: "Decoding" to
    "Encoding" is decoding to raw PCM, "Encoding" to "Running:" the encoder (printed when
    it has ended)."""
    decode = encode = 0.0
    first = last = None
    for (t, text), (t_next, _) in zip(lines, lines[1:] + [(elapsed, "")]):
        if text.startswith("Decoding "):
            decoding = t
            first = t if first is None else first
        elif text.startswith("Encoding "):
            decode += t - decoding
            encoding = t
        elif text.startswith("Running: "):
            encode += t - encoding
            last = t
    if first is None or last is None:
        raise RuntimeError("the run converted nothing:\n" + "\n".join(text for _, text in lines))
    return {"before": first, "decode": decode, "encode": encode, "after": elapsed - last}


def figure(m):
    median, low, high = m
    return f"{median:.2f} s ({low:.2f}-{high:.2f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "win64"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "send_to_device_bench"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--tracks", type=int, default=10)
    parser.add_argument("--minutes", type=float, default=45)
    parser.add_argument("--parts", default="conversion,copy,memory")
    options = parser.parse_args()
    b = bench(options)
    with open("/proc/cpuinfo") as f:
        cpu = next((line.split(":", 1)[1].strip() for line in f if line.startswith("model name")), "?")
    print(f"{os.cpu_count()} cores, {cpu}; load average {os.getloadavg()[0]:.2f} at the start")
    try:
        for part in options.parts.split(","):
            if part == "conversion":
                b.conversion(options.tracks, options.minutes)
            elif part == "copy":
                b.copy(options.tracks, options.minutes)
            elif part == "memory":
                b.memory()
            else:
                parser.error(f"no part {part}")
    finally:
        b.close()
    print(f"load average {os.getloadavg()[0]:.2f} at the end")


if __name__ == "__main__":
    main()
