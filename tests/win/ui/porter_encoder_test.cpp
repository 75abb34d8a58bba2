// The encoder as a conversion runs it: the command line the run builds, started with
// CreateProcessW, at the default encoder path, where the test installs the launcher
// that runs the real Linux encoder. The MP3 is decoded back (by the same encoder) to
// show length, channels and that the tone survived the byte order.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "porter/encoder_command.h"
#include "porter/encoder_process_win.h"
#include "test_support.h"

namespace {

constexpr char kEncoder[] = "\"c:\\program files\\Vellora\\lame.exe\"";
// The default encoder setting.
const std::string kConfigured = std::string(kEncoder) + " --vbr-new -V 5";
constexpr double kPi = 3.14159265358979323846;

// Installs the launcher where the default encoder setting points.
void install_launcher() {
    CreateDirectoryW(L"C:\\program files\\Vellora", nullptr);
    ASSERT_TRUE(
        CopyFileW((program_folder() + L"\\lame_launcher.exe").c_str(), L"C:\\program files\\Vellora\\lame.exe", FALSE));
}

// Raw PCM as the conversion writes it: 16-bit little-endian, channels interleaved; a
// 440 Hz tone on every channel.
std::vector<uint8_t> tone(unsigned rate, unsigned channels, double seconds) {
    std::vector<uint8_t> out;
    const size_t frames = static_cast<size_t>(rate * seconds);
    for (size_t i = 0; i < frames; ++i) {
        auto sample = static_cast<int16_t>(12000 * std::sin(2 * kPi * 440 * static_cast<double>(i) / rate));
        for (unsigned c = 0; c < channels; ++c) {
            out.push_back(static_cast<uint8_t>(sample & 0xFF));
            out.push_back(static_cast<uint8_t>((sample >> 8) & 0xFF));
        }
    }
    return out;
}

struct wave {
    unsigned channels = 0;
    unsigned rate = 0;
    std::vector<int16_t> samples;  // interleaved
    double seconds() const { return channels && rate ? double(samples.size()) / channels / rate : 0; }
    // Sign changes of the first channel.
    size_t crossings() const {
        size_t count = 0;
        for (size_t i = channels; i < samples.size(); i += channels)
            if ((samples[i - channels] < 0) != (samples[i] < 0)) ++count;
        return count;
    }
};

wave read_wave(const std::wstring& path) {
    std::vector<uint8_t> bytes = read_file(path);
    wave w;
    auto u32 = [&](size_t at) {
        return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) | uint32_t(bytes[at + 3]) << 24;
    };
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = u32(at + 4);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0) {
            w.channels = bytes[at + 10] | bytes[at + 11] << 8;
            w.rate = u32(at + 12);
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            size = std::min<uint32_t>(size, static_cast<uint32_t>(bytes.size() - at - 8));
            w.samples.resize(size / 2);
            std::memcpy(w.samples.data(), &bytes[at + 8], w.samples.size() * 2);
        }
        at += 8 + size + (size & 1);
    }
    return w;
}

class PorterEncoder : public ::testing::Test {
protected:
    void SetUp() override { install_launcher(); }

    // Encodes a tone through the run's command line; answers it decoded back.
    wave convert(unsigned rate, unsigned channels, double seconds, const std::wstring& folder) {
        CreateDirectoryW(folder.c_str(), nullptr);
        const std::string pcm = wide_to_utf8(folder + L"\\SDV1.tmp");
        const std::string mp3 = pcm + ".mp3";
        write_file(utf8_to_wide(pcm), tone(rate, channels, seconds));
        const std::string line = encoder_command_line(kConfigured, {rate, channels, false}, pcm, mp3);
        line_length = line.size();
        encoder_outcome encoded = run_encoder(line);
        EXPECT_TRUE(encoded.started) << encoded.start_error;
        EXPECT_EQ(0u, encoded.exit_code) << line;
        EXPECT_FALSE(read_file(utf8_to_wide(mp3)).empty());
        const std::string wav = pcm + ".wav";
        encoder_outcome decoded =
            run_encoder(std::string(kEncoder) + " --quiet --decode \"" + mp3 + "\" \"" + wav + "\"");
        EXPECT_EQ(0u, decoded.exit_code);
        return read_wave(utf8_to_wide(wav));
    }

    scratch_folder scratch;
    size_t line_length = 0;
};

TEST_F(PorterEncoder, MonoSourceKeepsItsLengthAndItsTone) {
    wave w = convert(44100, 1, 2.0, scratch.sub(L"mono"));
    EXPECT_EQ(1u, w.channels);
    EXPECT_EQ(44100u, w.rate);
    EXPECT_NEAR(2.0, w.seconds(), 0.05);
    // 440 Hz for 2 s crosses zero about 1760 times; swapped bytes would be noise.
    EXPECT_NEAR(1760.0, double(w.crossings()), 40.0);
}

TEST_F(PorterEncoder, StereoSourceWithALongTemporaryPath) {
    // Paths that make the command line far longer than 259 UTF-16 units: passed whole.
    std::wstring folder = scratch.sub(std::wstring(120, L'd'));
    wave w = convert(48000, 2, 1.0, folder);
    EXPECT_GT(line_length, 300u);
    EXPECT_EQ(2u, w.channels);
    EXPECT_EQ(48000u, w.rate);
    EXPECT_NEAR(1.0, w.seconds(), 0.05);
    EXPECT_NEAR(880.0, double(w.crossings()), 30.0);
}

TEST_F(PorterEncoder, FailuresAreReported) {
    encoder_outcome missing = run_encoder("\"C:\\no such folder\\lame.exe\" -V 5 \"a\" \"b\"");
    EXPECT_FALSE(missing.started);
    EXPECT_TRUE(missing.start_error == ERROR_FILE_NOT_FOUND || missing.start_error == ERROR_PATH_NOT_FOUND)
        << missing.start_error;

    const std::string absent = wide_to_utf8(scratch.sub(L"absent.tmp"));
    encoder_outcome failed = run_encoder(encoder_command_line(kConfigured, {44100, 2, false}, absent, absent + ".mp3"));
    EXPECT_TRUE(failed.started);
    EXPECT_NE(0u, failed.exit_code);
    EXPECT_FALSE(file_exists(utf8_to_wide(absent + ".mp3")));
}

}  // namespace
