/*
 * Reads a WAV file back in two independent ways. ReadWithSndfile opens it with libsndfile and
 * reports its format and raw sample bytes. ParseWav reads the fixed offsets of the writer's layout
 * and checks that tags and sizes agree with the file length. Both return their default values when
 * the file cannot be read.
 */
#include "support/wav_reader.h"

#include <sndfile.h>

#include <algorithm>

namespace phonora_test {

SndfileView ReadWithSndfile(const std::string& path) {
  SndfileView view;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return view;
  view.opened = true;
  view.channels = info.channels;
  view.sampleRate = info.samplerate;
  view.subformat = info.format & SF_FORMAT_SUBMASK;
  view.frames = info.frames;
  // One byte per sample for U8, two for every other subformat: 16-bit stereo gives 4.
  int frameBytes = info.channels * (view.subformat == SF_FORMAT_PCM_U8 ? 1 : 2);
  view.raw.resize(static_cast<std::size_t>(info.frames * frameBytes));
  sf_count_t got = sf_read_raw(file, view.raw.data(), static_cast<sf_count_t>(view.raw.size()));
  // Keeps only the bytes actually read; a negative count leaves the vector empty.
  view.raw.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
  sf_close(file);
  return view;
}

}  // namespace phonora_test

#include "support/alsa_test_env.h"

namespace phonora_test {
namespace {

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
bool TagAt(const std::vector<std::uint8_t>& b, std::size_t at, const char* tag) {
  return std::equal(tag, tag + 4, b.begin() + static_cast<long>(at));
}

}  // namespace

ParsedWav ParseWav(const std::string& path) {
  ParsedWav wav;
  auto b = ReadFileBytes(path);
  // Shorter than the header: not well-formed, sizes 0, no data.
  if (b.size() < 56) return wav;
  wav.riffSize = Le32(b, 4);
  wav.dataSize = Le32(b, 52);
  // An odd size adds a pad byte: dataSize 7 expects 56 + 7 + 1 = 64 bytes.
  std::size_t padded = 56 + static_cast<std::size_t>(wav.dataSize) + (wav.dataSize & 1);
  wav.wellFormed = TagAt(b, 0, "RIFF") && TagAt(b, 8, "WAVE") && TagAt(b, 12, "fmt ") &&
                   Le32(b, 16) == 16 && TagAt(b, 36, "fact") && Le32(b, 40) == 4 &&
                   Le32(b, 44) == 0 && TagAt(b, 48, "data") && b.size() == padded &&
                   wav.riffSize == b.size() - 8;
  // Never reads past the file's end, even when the stated size is larger.
  std::size_t available = std::min<std::size_t>(wav.dataSize, b.size() - 56);
  wav.data.assign(b.begin() + 56, b.begin() + 56 + static_cast<long>(available));
  return wav;
}

}  // namespace phonora_test
