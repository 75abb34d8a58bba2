"""The layout of media files walked by hand, for tests that check the host's writers
with a reader of their own: the chunks of a RIFF/WAVE file and the frames of an ID3v2
tag, as stored."""
import struct


def syncsafe_bytes(n):
    return bytes([n >> 21 & 0x7F, n >> 14 & 0x7F, n >> 7 & 0x7F, n & 0x7F])


def syncsafe_value(b):
    return b[0] << 21 | b[1] << 14 | b[2] << 7 | b[3]


def riff_chunks(content):
    """([(chunk id, the chunk as stored: header, data and pad byte)], what follows) of a
    RIFF/WAVE file, as far as its RIFF header says."""
    assert content[:4] == b"RIFF" and content[8:12] == b"WAVE", "not a WAV file"
    chunks, at, riff_end = [], 12, 8 + struct.unpack("<I", content[4:8])[0]
    while at + 8 <= riff_end:
        size = struct.unpack("<I", content[at + 4:at + 8])[0]
        end = at + 8 + size + (size & 1)
        if end > riff_end:
            break
        chunks.append((content[at:at + 4], content[at:end]))
        at = end
    return chunks, content[at:]


def id3v2_end(content):
    """Where the ID3v2 tag at the start of `content` ends (no footer)."""
    assert content[:3] == b"ID3", "no ID3v2 tag"
    return 10 + syncsafe_value(content[6:10])


def id3_frames(tag):
    """(version, [(frame id, flags, stored bytes)]) of a tag without unsynchronisation or
    extended header."""
    version, end = tag[3], id3v2_end(tag)
    frames, at = [], 10
    while at + 10 <= end and tag[at] != 0:
        size = syncsafe_value(tag[at + 4:at + 8]) if version == 4 else struct.unpack(">I", tag[at + 4:at + 8])[0]
        frames.append((tag[at:at + 4].decode(), tag[at + 8:at + 10], tag[at + 10:at + 10 + size]))
        at += 10 + size
    return version, frames
