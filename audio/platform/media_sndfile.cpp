// WAV and other sampled files read with libsndfile into 16-bit frames.
#include "platform/media_source.h"

#include <sndfile.h>
#include <unistd.h>

#include "platform/media_file.h"

namespace phonora::media {
namespace {

class PcmSource final : public MediaSource {
 public:
  PcmSource(SNDFILE* file, int fd, const SF_INFO& info) : file_(file), fd_(fd), info_(info) {}
  ~PcmSource() override {
    sf_close(file_);
    close(fd_);
  }
  PcmSource(const PcmSource&) = delete;
  PcmSource& operator=(const PcmSource&) = delete;

  unsigned Rate() const override { return static_cast<unsigned>(info_.samplerate); }
  unsigned Channels() const override { return static_cast<unsigned>(info_.channels); }
  int64_t Frames() const override { return info_.frames; }

  size_t Read(int16_t* out, size_t frames) override {
    const sf_count_t got = sf_readf_short(file_, out, static_cast<sf_count_t>(frames));
    return got > 0 ? static_cast<size_t>(got) : 0;
  }

 private:
  SNDFILE* file_;
  int fd_;
  SF_INFO info_;
};

}  // namespace

std::unique_ptr<MediaSource> OpenPcmSource(const std::string& path) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return nullptr;
  // MPEG audio is the decoder's: libsndfile would open it with a libmpg123 handle of
  // its own, which writes warnings to the host's standard error.
  if (StartsLikeMpegAudio(fd)) {
    close(fd);
    return nullptr;
  }
  SF_INFO info{};
  SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
  if (file == nullptr) {
    close(fd);
    return nullptr;
  }
  auto source = std::make_unique<PcmSource>(file, fd, info);
  const bool mpeg = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
  if (mpeg || info.samplerate <= 0 || info.channels <= 0 || info.frames <= 0) return nullptr;
  return source;
}

}  // namespace phonora::media
