// Reads a WAV file back with libsndfile, as an independent check of what we wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace phonora_test {

struct SndfileView {
  bool opened = false;
  int channels = 0;
  int sampleRate = 0;
  int subformat = 0;  // SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16, ...
  std::int64_t frames = 0;
  std::vector<std::uint8_t> raw;  // the sample bytes as stored
};

SndfileView ReadWithSndfile(const std::string& path);

}  // namespace phonora_test

namespace phonora_test {

// The parts of a PCM WAV file as the writer lays it out, checked for consistency.
struct ParsedWav {
  bool wellFormed = false;  // RIFF/WAVE, 16-byte "fmt ", "fact" 0, sizes agree with length
  std::uint32_t riffSize = 0;
  std::uint32_t dataSize = 0;
  std::vector<std::uint8_t> data;
};

ParsedWav ParseWav(const std::string& path);

}  // namespace phonora_test
