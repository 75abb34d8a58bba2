// Small media files built in memory for the media tests (native and under Wine): WAV
// chunks, ID3v2 tags in the variants readers meet, MPEG frames and FLAC streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/media/media_bytes.h"

namespace media_fixtures {

using bytes = std::vector<uint8_t>;

inline bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }
// `a` is taken by value, so the left operand is copied and the copy extended; neither argument
// changes.
inline bytes operator+(bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A RIFF chunk: four-byte id, little-endian size of the unpadded data, the data, and one zero pad
// byte when the size is odd. Three data bytes give 4 + 4 + 3 + 1 = 12 bytes.
inline bytes chunk_bytes(const std::string& id, const bytes& data) {
    bytes out = text(id);
    append_le(out, static_cast<uint32_t>(data.size()), 4);
    out = out + data;
    if (data.size() & 1) out.push_back(0);
    return out;
}

// A 16-byte WAVE fmt body. Block align is channels × bits / 8 and byte rate is rate × align:
// stereo 16-bit at 44100 Hz gives align 4 and 176400 bytes per second.
inline bytes wav_fmt(uint16_t tag, unsigned channels, unsigned rate, unsigned bits) {
    bytes out;
    unsigned align = channels * bits / 8;
    append_le(out, tag, 2);
    append_le(out, channels, 2);
    append_le(out, rate, 4);
    append_le(out, rate * align, 4);
    append_le(out, align, 2);
    append_le(out, bits, 2);
    return out;
}

// WAVE_FORMAT_EXTENSIBLE with the sub-format `sub_tag` (1 PCM, 3 float).
inline bytes wav_fmt_extensible(uint16_t sub_tag, unsigned channels, unsigned rate, unsigned bits) {
    // Tag 0xFFFE, then the 22 extra bytes: valid bits, a channel mask of 0, and a 16-byte
    // sub-format whose first two bytes are `sub_tag` followed by a fixed 14-byte tail; the body is
    // 40 bytes.
    bytes out = wav_fmt(0xFFFE, channels, rate, bits);
    append_le(out, 22, 2);
    append_le(out, bits, 2);
    append_le(out, 0, 4);
    append_le(out, sub_tag, 2);
    out = out + bytes{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    return out;
}

inline bytes riff_wave(const bytes& chunks) {
    bytes out = text("RIFF");
    // The RIFF size counts "WAVE" and the chunks but not the 8-byte RIFF header itself.
    append_le(out, static_cast<uint32_t>(4 + chunks.size()), 4);
    return out + text("WAVE") + chunks;
}

// A 16-bit stereo 44100 Hz WAV of `frames` frames, sample i of the stream = i.
inline bytes simple_wav(size_t frames, const bytes& extra_chunks = {}) {
    bytes data;
    for (size_t i = 0; i < frames * 2; ++i) append_le(data, static_cast<uint32_t>(i), 2);
    // Any `extra_chunks` sit between fmt and data, so readers must skip unknown chunks to reach
    // the samples.
    return riff_wave(chunk_bytes("fmt ", wav_fmt(1, 2, 44100, 16)) + extra_chunks + chunk_bytes("data", data));
}

// Seven bits per byte, most significant first, top bit of each byte clear: 200 becomes 00 00 01
// 48. Bits above the 28th are dropped.
inline bytes syncsafe(size_t v) {
    return {static_cast<uint8_t>(v >> 21 & 0x7F), static_cast<uint8_t>(v >> 14 & 0x7F),
            static_cast<uint8_t>(v >> 7 & 0x7F), static_cast<uint8_t>(v & 0x7F)};
}

// A frame of ID3v2.`version` (3: plain size; 4: syncsafe).
inline bytes frame_bytes(unsigned version, const std::string& id, const bytes& body, uint16_t flags = 0) {
    bytes out = text(id);
    // Only version 4 uses a syncsafe frame size; every other version gets a plain 32-bit
    // big-endian size. The 10-byte header ends with two big-endian flag bytes.
    if (version == 4)
        out = out + syncsafe(body.size());
    else
        append_be(out, static_cast<uint32_t>(body.size()), 4);
    append_be(out, flags, 2);
    return out + body;
}

inline bytes tag_bytes(unsigned version, const bytes& frames, uint8_t flags = 0, size_t padding = 0) {
    // A 10-byte header: "ID3", major version, revision 0, flags, then a syncsafe size covering the
    // frames and the padding but not the header; the padding is zero bytes after the frames.
    bytes out = text("ID3") + bytes{static_cast<uint8_t>(version), 0, flags};
    out = out + syncsafe(frames.size() + padding) + frames;
    out.resize(out.size() + padding, 0);
    return out;
}

// A Latin-1 (0) or UTF-8 (3) text frame body.
inline bytes text_body(uint8_t encoding, const std::string& value) { return bytes{encoding} + text(value); }

// UTF-16 little-endian with a byte-order mark, from ASCII or given code units.
inline bytes utf16le_with_bom(const std::u16string& value) {
    bytes out{0xFF, 0xFE};
    // Each code unit is written little-endian after the FF FE mark; no surrogate or ASCII check is
    // made.
    for (char16_t c : value) append_le(out, c, 2);
    return out;
}

// `count` MPEG-1 layer III frames at 128 kbit/s, 44100 Hz (417 bytes each).
inline bytes mpeg_frames(size_t count, bool mono = false) {
    // Four header bytes then zeros to 417 bytes; `mono` only changes the fourth header byte. Every
    // frame is identical.
    bytes frame(417, 0);
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    frame[2] = 0x90;
    frame[3] = mono ? 0xC0 : 0x00;
    bytes out;
    for (size_t i = 0; i < count; ++i) out = out + frame;
    return out;
}

inline bytes flac_block(uint8_t type, const bytes& data, bool last) {
    // A FLAC metadata block header: the type in the low bits, 0x80 added on the last block, then a
    // 24-bit big-endian length.
    bytes out{static_cast<uint8_t>(type | (last ? 0x80 : 0))};
    append_be(out, static_cast<uint32_t>(data.size()), 3);
    return out + data;
}

inline bytes flac_streaminfo(unsigned rate, unsigned channels, unsigned bits, uint64_t samples) {
    // A 34-byte STREAMINFO; bytes 0–9 (block and frame size bounds) and the trailing 16 bytes stay
    // zero. From byte 10: 20-bit rate, 3 bits of channels − 1, 5 bits of bits − 1, 36-bit sample
    // count. 44100 (0xAC44) puts 0x0A, 0xC4 and a high nibble of 4 into bytes 10–12.
    bytes out(34, 0);
    out[10] = static_cast<uint8_t>(rate >> 12);
    out[11] = static_cast<uint8_t>(rate >> 4);
    out[12] = static_cast<uint8_t>((rate & 0xF) << 4 | (channels - 1) << 1 | (bits - 1) >> 4);
    // The sample count's top 4 of 36 bits share this byte with the low nibble of bits − 1; the low
    // 32 bits follow big-endian in bytes 14–17.
    out[13] = static_cast<uint8_t>(((bits - 1) & 0xF) << 4 | (samples >> 32 & 0xF));
    for (int i = 0; i < 4; ++i) out[14 + i] = static_cast<uint8_t>(samples >> (24 - 8 * i));
    return out;
}

inline bytes vorbis_comment(const std::string& vendor, const std::vector<std::string>& entries) {
    bytes out;
    // Every length and the entry count are 32-bit little-endian, unlike the big-endian FLAC block
    // header this body goes into.
    append_le(out, static_cast<uint32_t>(vendor.size()), 4);
    out = out + text(vendor);
    append_le(out, static_cast<uint32_t>(entries.size()), 4);
    for (const std::string& e : entries) {
        append_le(out, static_cast<uint32_t>(e.size()), 4);
        out = out + text(e);
    }
    return out;
}

}  // namespace media_fixtures
