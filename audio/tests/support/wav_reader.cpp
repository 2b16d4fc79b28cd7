#include "support/wav_reader.h"

#include <sndfile.h>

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
  int frameBytes = info.channels * (view.subformat == SF_FORMAT_PCM_U8 ? 1 : 2);
  view.raw.resize(static_cast<std::size_t>(info.frames * frameBytes));
  sf_count_t got = sf_read_raw(file, view.raw.data(), static_cast<sf_count_t>(view.raw.size()));
  view.raw.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
  sf_close(file);
  return view;
}

}  // namespace phonora_test
