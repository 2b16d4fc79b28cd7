// Sampled audio files with an ID3v2 tag in front, as some taggers leave WAV and FLAC
// files, made by the tests themselves: a quiet tone written with libsndfile, then a tag
// (a title frame and padding) put before its first byte.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace player_test {

// The frames of a 440 Hz tone of `amplitude` (3000: quiet; 32: -60 dB), interleaved.
inline std::vector<int16_t> ToneFrames(int rate, int channels, int frames,
                                       double amplitude = 3000) {
  std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples[static_cast<size_t>(i) * channels + c] =
          static_cast<int16_t>(amplitude * std::sin(i * 2 * M_PI * 440 / rate));
  return samples;
}

// Full-scale white noise, the same on every run.
inline std::vector<int16_t> NoiseFrames(int channels, int frames) {
  std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
  uint32_t state = 2463534242u;
  for (auto& sample : samples) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    sample = static_cast<int16_t>(state >> 16);
  }
  return samples;
}

// Writes the frames as a file of libsndfile's `major` type (SF_FORMAT_WAV, ...), 16-bit
// or with another `subtype` (SF_FORMAT_FLOAT: the samples scaled to -1.0 .. 1.0).
inline bool WriteSampled(const std::string& path, int major, int rate, int channels,
                         const std::vector<int16_t>& samples, int subtype = SF_FORMAT_PCM_16) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = major | subtype;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  // Shorts written as floats become -1.0 .. 1.0, as float files hold them.
  sf_command(file, SFC_SET_SCALE_INT_FLOAT_WRITE, nullptr, SF_TRUE);
  const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
  const bool ok = sf_writef_short(file, samples.data(), frames) == frames;
  return sf_close(file) == 0 && ok;
}

// An ID3v2.4 tag of `size` bytes after its 10-byte header: one title frame, then padding;
// with a footer (the header again, as "3DI") when asked.
inline std::string Id3Tag(uint32_t size = 1024, bool footer = false) {
  std::string tag = "ID3";
  tag += {'\x04', '\x00', footer ? '\x10' : '\x00'};
  for (int shift = 21; shift >= 0; shift -= 7) tag += static_cast<char>((size >> shift) & 0x7F);
  std::string frame = "TIT2";
  frame += {'\x00', '\x00', '\x00', '\x06', '\x00', '\x00', '\x03'};
  frame += "Tone";
  frame += '\x00';
  frame.resize(size, '\0');
  if (!footer) return tag + frame;
  // A footer forbids padding, but readers must still step over the whole tag.
  return tag + frame + "3DI" + tag.substr(3);
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// `tagged` becomes the file at `plain` with a tag in front.
inline void TagCopy(const std::string& plain, const std::string& tagged, bool footer = false) {
  WriteBytes(tagged, Id3Tag(1024, footer) + ReadBytes(plain));
}

}  // namespace player_test
