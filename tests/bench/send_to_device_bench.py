#!/usr/bin/python3
"""Send to Device benchmark, run by hand (figures in README.md's benchmarks): the whole
host run under wine64 against the Linux tools alone on the same files.

  conversion  an album of WAV tracks converted by "Send to Device/Default" (decode to
              raw PCM in the host, lame through the launcher, shell copy to the device
              folder) against `lame --vbr-new -V 5` on each file, one after the other,
              reported as a ratio; with the plug-in's time split into its parts (from
              the times its console lines arrive; reported as not meaningful when the
              tracks' lines interleave, as with encoders at once, or arrive in bursts)
              and the launcher's start measured on its own
  answer      the same album converted with the host's main window shown, while
              window_answer_probe.exe (built with the win64 tests) runs in another
              process of the same Wine server: a message to the main window every 20 ms
              with a 30 s time-out, its waits summed up as median, 99th percentile,
              longest and how many over 100 ms; meanwhile the prefix's temporary folder
              is polled every 20 ms for the conversion's files (SDV*), and their peak
              total is set against the PCM of the largest track and of the album. Host
              and probe need one X display: without one, a private Xvfb is started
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
         [--runs 3] [--tracks 10] [--minutes 45] [--parts conversion,answer,copy,memory]
Needs Debian's /usr/bin/python3 (python3-mutagen) and /usr/bin/lame; run it under a
display (scripts/display.sh) or wine-run starts xvfb-run for each host run of the
parts other than answer."""

import argparse
import getpass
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


def pcm_bytes(path):
    with wave.open(path, "rb") as w:
        return w.getnframes() * w.getnchannels() * w.getsampwidth()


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


class temporary_watch:
    """Polls a folder while a run goes on: the highest total size, and count, of the
    conversion's temporary files (GetTempFileName keeps three characters of the prefix
    "SDV_": SDVxxxx.tmp with the raw PCM, SDVxxxx.tmp.mp3) seen at once. Files already
    there at the start are left out. A peak shorter than the poll can be missed."""

    def __init__(self, folder, interval=0.02):
        self.folder = folder
        self.interval = interval
        self.before = set(self.sizes())
        self.peak_bytes = self.peak_files = 0
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.poll, daemon=True)
        self.thread.start()

    def sizes(self):
        found = {}
        try:
            entries = list(os.scandir(self.folder))
        except FileNotFoundError:
            return found
        for entry in entries:
            if entry.name.upper().startswith("SDV"):
                try:
                    found[entry.name] = entry.stat().st_size
                except OSError:
                    continue  # deleted meanwhile
        return found

    def poll(self):
        while not self.stop.wait(self.interval):
            now = {name: size for name, size in self.sizes().items() if name not in self.before}
            self.peak_bytes = max(self.peak_bytes, sum(now.values()))
            self.peak_files = max(self.peak_files, len(now))

    def finish(self):
        self.stop.set()
        self.thread.join()
        left = set(self.sizes()) - self.before
        return self.peak_bytes, self.peak_files, left


def prefix_temporary_folder(prefix):
    """The Unix path of the Wine prefix's temporary folder: the user's TEMP as Wine keeps
    it in the registry (user.reg), %USERPROFILE% being C:\\users\\<Unix user>."""
    user = getpass.getuser()
    value = "%USERPROFILE%\\Temp"
    try:
        with open(os.path.join(prefix, "user.reg"), encoding="utf-8", errors="replace") as f:
            section = None
            for line in f:
                if line.startswith("["):
                    section = line.split("]")[0][1:].lower()
                elif section == "environment" and line.lower().startswith('"temp"='):
                    raw = line.split("=", 1)[1].strip()
                    if raw.startswith("str("):  # str(2): an expandable string
                        raw = raw.split(":", 1)[1]
                    value = raw.strip('"').replace("\\\\", "\\")
    except FileNotFoundError:
        pass
    value = value.replace("%USERPROFILE%", f"C:\\users\\{user}")
    drive, rest = value.split(":", 1)
    if drive.lower() != "c":
        raise RuntimeError(f"the prefix's TEMP is {value}, not on drive C:")
    return os.path.join(prefix, "drive_c", *[part for part in rest.split("\\") if part])


def own_display():
    """A private Xvfb when there is no X display: the host and the probe must share one.
    Answers the Xvfb process, or None when a display is there."""
    if os.environ.get("DISPLAY") and subprocess.run(["xdpyinfo"], stdout=subprocess.DEVNULL,
                                                    stderr=subprocess.DEVNULL).returncode == 0:
        return None
    for n in range(90, 121):
        if os.path.exists(f"/tmp/.X{n}-lock"):
            continue
        server = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.environ["DISPLAY"] = f":{n}"
        for _ in range(50):
            if subprocess.run(["xdpyinfo"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
                return server
            time.sleep(0.1)
        server.terminate()
    raise RuntimeError("no free X display number")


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

    def host_run(self, music, stream, command=None, answer=None, watch=None, shown=False):
        """One whole host run on a fresh profile (the playlist is the music folder; None:
        no playlist), its main window hidden unless `shown`:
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
                *([] if shown else ["--hidden"]), "--stdout", "--skip-startup", *actions, "--quit"]
        watcher = process_watch(self.prefix, watch) if watch else None
        start = time.monotonic()
        self.last_start_unix = time.time()  # the console lines' times are seconds after this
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
        print(f"\n## Conversion: {tracks} tracks, {minutes} minutes of stereo 44.1 kHz 16-bit WAV, "
              f"median of {self.runs} (min-max)")
        print(f"lame alone, one file after the other: {figure(reference)}")
        print(f"plug-in, whole host run:               {figure(whole)}")
        print(f"host run without the command:          {figure(start)}")
        less = whole[0] - start[0]
        print(f"plug-in less the host's start and exit: {less:.1f} s")
        print(f"ratio to lame alone: {whole[0] / reference[0]:.2f}x the whole host run, "
              f"{less / reference[0]:.2f}x less the host's start and exit")
        print_split(parts)
        print(f"  launcher start under Wine (lame.exe --version vs lame --version): {figure(launcher)}, "
              f"x{tracks} = {launcher[0] * tracks:.1f} s")

    def answer(self, tracks, minutes):
        """The same album converted with the host's main window shown, while a probe in
        another process (window_answer_probe.exe, under the same Wine server and display)
        sends that window a message every 20 ms, and the prefix's temporary folder is
        polled for the conversion's files."""
        music = os.path.join(self.work, "album")
        sources = album(music, tracks, minutes)
        pcm = [pcm_bytes(path) for path in sources]
        temporary = prefix_temporary_folder(self.prefix)
        waits_file = os.path.join(self.work, "waits.txt")
        probe_args = [self.wine_run, os.path.join(self.bin, "window_answer_probe.exe"), "--interval-ms", "20",
                      "--timeout-ms", "30000", "--find-seconds", "120", "--bound-seconds", "1800",
                      "--waits", windows_path(waits_file)]

        def stream(device):
            return porter_stream(device_paths=device + "\\%title%")

        figures, temporaries = [], []
        for _ in range(self.runs):
            probe = subprocess.Popen(probe_args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            watch = temporary_watch(temporary)
            try:
                elapsed, lines, _ = self.host_run(music, stream, "Send to Device/Default", "yes", shown=True)
                out, _ = probe.communicate(timeout=120)
            finally:
                if probe.poll() is None:
                    probe.kill()
                    probe.wait()
            temporaries.append(watch.finish())
            line = next((text for text in out.splitlines() if text.startswith("window answer: ")), None)
            if probe.returncode != 0 or line is None:
                raise RuntimeError(f"the probe ended with {probe.returncode}:\n{out}")
            if self.device_files() != [f"Track {i + 1:02d}.mp3" for i in range(tracks)]:
                raise RuntimeError("the device folder holds " + ", ".join(self.device_files()))
            f = {key: float(value) for key, value in (word.split("=") for word in line.split() if "=" in word)}
            f["run_s"] = elapsed
            begin, end = conversion_span(lines)
            f["conversion_s"] = end - begin
            f["during"] = waits_within(waits_file, self.last_start_unix + begin, self.last_start_unix + end)
            figures.append(f)

        print(f"\n## The main window's answer time while converting the album ({tracks} tracks, {minutes} minutes), "
              f"window shown, a message every 20 ms from another process; {self.runs} runs")
        for f in figures:
            d = f["during"]
            print(f"run {f['run_s']:.1f} s, conversion {f['conversion_s']:.1f} s (first \"Decoding\" to "
                  f"\"Conversion Complete\")")
            print(f"  during the conversion: {d['probes']} probes, median {d['median_ms']:.2f} ms, 99th percentile "
                  f"{d['p99_ms']:.1f} ms, longest {d['max_ms']:.1f} ms, {d['over_100ms']} over 100 ms")
            print(f"  the whole run (start-up, playlist and quit too): {f['probes']:.0f} probes, median "
                  f"{f['median_ms']:.2f} ms, 99th percentile {f['p99_ms']:.1f} ms, longest {f['max_ms']:.1f} ms "
                  f"(sent {f['longest_at_s']:.1f} s after the window appeared), {f['over_100ms']:.0f} over 100 ms, "
                  f"{f['unanswered']:.0f} unanswered")
        longest = [f["during"]["max_ms"] for f in figures]
        print(f"longest wait during the conversion: median of the runs {statistics.median(longest):.1f} ms, "
              f"worst {max(longest):.1f} ms (goal under 100 ms)")

        total, largest = sum(pcm), max(pcm)
        print(f"\n## Peak temporary space while converting the album, polled every 20 ms in {temporary}")
        for peak, files, left in temporaries:
            left_behind = f"; left behind: {', '.join(sorted(left))}" if left else ""
            print(f"peak {peak / 2**20:.1f} MiB in {files} files at once = {peak / largest:.2f}x the largest "
                  f"track's PCM, {peak / total:.2f}x the album's{left_behind}")
        print(f"album PCM {total / 2**20:.1f} MiB, largest track {largest / 2**20:.1f} MiB")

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


CONVERSION_LINES = ("Decoding ", "Encoding ", "Running: ")


def split_conversion(lines, elapsed):
    """The plug-in's time by part, from when its console lines arrived: "Decoding" to
    "Encoding" is decoding to raw PCM, "Encoding" to "Running:" the encoder (printed when
    it has ended). That holds only while the tracks are converted one after the other and
    each line is printed when its step happens: the split is marked not meaningful when a
    track's lines interleave with another's (encoders at once), or when the lines' times
    leave more than a tenth of the conversion unaccounted for (lines printed later, in
    bursts)."""
    steps = [(t, kind) for t, text in lines for kind in CONVERSION_LINES if text.startswith(kind)]
    kinds = [kind for _, kind in steps]
    if "Decoding " not in kinds or "Running: " not in kinds:
        raise RuntimeError("the run converted nothing:\n" + "\n".join(text for _, text in lines))
    first = next(t for t, kind in steps if kind == "Decoding ")
    last = [t for t, kind in steps if kind == "Running: "][-1]
    complete = next((t for t, text in lines if text == "Conversion Complete"), last)
    split = {"before": first, "after": elapsed - last, "why": None}
    if kinds != list(CONVERSION_LINES) * (len(kinds) // len(CONVERSION_LINES)):
        split["why"] = "the tracks' console lines interleave (encoders run at once)"
        return split
    times = [t for t, _ in steps]
    split["decode"] = sum(e - d for d, e in zip(times[0::3], times[1::3]))
    split["encode"] = sum(r - e for e, r in zip(times[1::3], times[2::3]))
    unaccounted = (complete - first) - split["decode"] - split["encode"]
    if unaccounted > 0.1 * (complete - first):
        split["why"] = (f"{unaccounted:.1f} s of the conversion fall between the tracks' lines "
                        "(lines printed later, or encoders still running)")
    return split


def conversion_span(lines):
    """When the first "Decoding" line and "Conversion Complete" (or the last line) came."""
    first = next((t for t, text in lines if text.startswith("Decoding ")), 0.0)
    complete = next((t for t, text in lines if text == "Conversion Complete"), lines[-1][0] if lines else 0.0)
    return first, complete


def waits_within(path, begin, end):
    """The probe's waits (its --waits file) that overlap [begin, end] (seconds since
    1970), summed up as the probe sums up all of them (window_answer_summary.cpp: nearest
    rank percentiles, over 100 ms strictly)."""
    waits = []
    with open(path) as f:
        for line in f:
            sent, milliseconds, _ = line.split()
            sent, milliseconds = float(sent), float(milliseconds)
            if sent <= end and sent + milliseconds / 1000 >= begin:
                waits.append(milliseconds)
    if not waits:
        return {"probes": 0, "median_ms": 0.0, "p99_ms": 0.0, "max_ms": 0.0, "over_100ms": 0}
    waits.sort()

    def rank(percent):
        return waits[max(math.ceil(percent / 100 * len(waits)), 1) - 1]

    return {"probes": len(waits), "median_ms": rank(50), "p99_ms": rank(99), "max_ms": waits[-1],
            "over_100ms": sum(w > 100 for w in waits)}


def print_split(parts):
    """The median split of the runs, or why it says nothing."""
    why = next((p["why"] for p in parts if p["why"]), None)
    if why:
        print(f"  per-part split from the console lines' times: not meaningful: {why}")
        return
    split = {key: statistics.median(p[key] for p in parts) for key in ("before", "decode", "encode", "after")}
    print(f"  of which: before the first track (Wine, host, playlist, question) {split['before']:.1f} s, "
          f"decoding to raw PCM {split['decode']:.1f} s, encoding (launcher and lame) {split['encode']:.1f} s, "
          f"after the last (copy to the device, clean-up, exit) {split['after']:.1f} s")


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
    parser.add_argument("--parts", default="conversion,answer,copy,memory")
    options = parser.parse_args()
    display = own_display() if "answer" in options.parts.split(",") else None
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
            elif part == "answer":
                b.answer(options.tracks, options.minutes)
            else:
                parser.error(f"no part {part}")
    finally:
        b.close()
        if display:
            display.terminate()
    print(f"load average {os.getloadavg()[0]:.2f} at the end")


if __name__ == "__main__":
    main()
