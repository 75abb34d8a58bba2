"""Audio files for the Send to Device tests, made and read on the Linux side with
independent tools: tones written as WAV by Python's own wave module (24-bit by hand),
tags by mutagen, MP3 by Debian's lame, and the checks of what came out (lame --decode,
mutagen, a Goertzel filter that tells a tone from noise)."""

import math
import os
import struct
import subprocess
import wave

from mutagen.id3 import ID3, TALB, TIT2, TPE1, TRCK
from mutagen.mp3 import MP3
from mutagen.wave import WAVE

LAME = "/usr/bin/lame"
# The tone of channel c: the left channel and mono at 440 Hz, the right at 660 Hz, so a
# swapped or merged channel shows.
TONES = (440.0, 660.0)


def write_tone_wav(path, seconds, rate=44100, channels=2, bits=16, amplitude=0.5):
    """A WAV file of a sine tone per channel (TONES), PCM of `bits` bits."""
    frames = int(seconds * rate)
    width = bits // 8
    full_scale = (1 << (bits - 1)) - 1
    data = bytearray()
    for n in range(frames):
        for c in range(channels):
            value = int(round(amplitude * full_scale * math.sin(2 * math.pi * TONES[c % 2] * n / rate)))
            data += value.to_bytes(width, "little", signed=True) if bits != 8 else bytes([value + 128])
    with wave.open(path, "wb") as out:
        out.setnchannels(channels)
        out.setsampwidth(width)
        out.setframerate(rate)
        out.writeframes(bytes(data))


def tag_file(path, artist, album, title, track=None):
    """ID3v2.4 tags: an "id3 " chunk in a WAV file, the ID3 tag of an MP3."""
    tags = WAVE(path) if path.lower().endswith(".wav") else MP3(path)
    if tags.tags is None:
        tags.add_tags()
    tags.tags.add(TPE1(encoding=3, text=[artist]))
    tags.tags.add(TALB(encoding=3, text=[album]))
    tags.tags.add(TIT2(encoding=3, text=[title]))
    if track is not None:
        tags.tags.add(TRCK(encoding=3, text=[str(track)]))
    tags.save()


def read_tags(path):
    """The text frames of a file's ID3 tag as {frame id: [texts]} ({} without a tag);
    TXXX frames as "TXXX:DESCRIPTION"."""
    tags = (WAVE(path) if path.lower().endswith(".wav") else MP3(path)).tags
    if tags is None:
        return {}
    return {key: [str(t) for t in frame.text] for key, frame in tags.items() if hasattr(frame, "text")}


def encode_mp3(wav_path, mp3_path):
    subprocess.run([LAME, "--quiet", "-V", "5", wav_path, mp3_path], check=True)


def decode_mp3(mp3_path, wav_path):
    """lame's own decoder; it drops the encoder delay and padding that its tag names."""
    subprocess.run([LAME, "--quiet", "--decode", mp3_path, wav_path], check=True)
    with wave.open(wav_path, "rb") as w:
        frames = w.readframes(w.getnframes())
        return w.getnchannels(), w.getframerate(), w.getnframes(), w.getsampwidth(), frames


def channel_samples(frames, channels, width, channel):
    step = channels * width
    return [int.from_bytes(frames[i:i + width], "little", signed=True)
            for i in range(channel * width, len(frames) - width + 1, step)]


def tone_share(samples, rate, frequency):
    """The share of the signal's power at `frequency` (Goertzel over the middle second):
    near 1 for a clean tone, near 0 for noise or another tone."""
    middle = samples[len(samples) // 4:len(samples) // 4 + rate]
    if not middle:
        return 0.0
    k = 2 * math.cos(2 * math.pi * frequency / rate)
    s1 = s2 = 0.0
    for x in middle:
        s1, s2 = x + k * s1 - s2, s1
    tone_power = (s1 * s1 + s2 * s2 - k * s1 * s2) * 2 / len(middle)
    total_power = sum(x * x for x in middle)
    return tone_power / total_power if total_power else 0.0


def wav_info(path):
    with wave.open(path, "rb") as w:
        return w.getnchannels(), w.getframerate(), w.getnframes()


def write_flac_header_only(path, artist, album, title, rate=44100, channels=2):
    """A FLAC file with STREAMINFO and a Vorbis comment but no audio frames: enough
    for a host that reads tags; mutagen reads it too."""
    def block(kind, payload, last=False):
        return bytes([(0x80 if last else 0) | kind]) + len(payload).to_bytes(3, "big") + payload

    streaminfo = struct.pack(">HH", 4096, 4096) + (0).to_bytes(3, "big") + (0).to_bytes(3, "big")
    # 20 bits rate, 3 bits channels-1, 5 bits bits-per-sample-1, 36 bits total samples.
    packed = (rate << 44) | ((channels - 1) << 41) | ((16 - 1) << 36) | 0
    streaminfo += packed.to_bytes(8, "big") + bytes(16)
    vendor = b"fixture"
    comments = [f"ARTIST={artist}", f"ALBUM={album}", f"TITLE={title}"]
    vorbis = struct.pack("<I", len(vendor)) + vendor + struct.pack("<I", len(comments))
    for c in comments:
        raw = c.encode("utf-8")
        vorbis += struct.pack("<I", len(raw)) + raw
    with open(path, "wb") as f:
        f.write(b"fLaC" + block(0, streaminfo) + block(4, vorbis, last=True))


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")
