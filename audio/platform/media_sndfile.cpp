// WAV, FLAC and other sampled files read with libsndfile into 16-bit frames, or 8-bit ones
// narrowed from them.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/media_file.h"
#include "platform/media_source.h"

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

  void DeliverBits(unsigned bits) { bits_ = bits; }

  unsigned Rate() const override { return static_cast<unsigned>(info_.samplerate); }
  unsigned Channels() const override { return static_cast<unsigned>(info_.channels); }
  unsigned Bits() const override { return bits_; }
  int64_t Frames() const override { return info_.frames; }

  size_t Read(void* out, size_t frames) override {
    if (bits_ == 16) return ReadShorts(static_cast<int16_t*>(out), frames);
    // Unsigned 8-bit: the high byte of each 16-bit sample, offset by 128.
    auto* bytes = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < frames) {
      const size_t chunk = std::min(frames - done, kNarrowChunk);
      narrow_.resize(chunk * Channels());
      const size_t got = ReadShorts(narrow_.data(), chunk);
      for (size_t i = 0; i < got * Channels(); ++i)
        *bytes++ = static_cast<uint8_t>((narrow_[i] >> 8) + 128);
      done += got;
      if (got < chunk) break;
    }
    return done;
  }

 private:
  static constexpr size_t kNarrowChunk = 4096;

  size_t ReadShorts(int16_t* out, size_t frames) {
    const sf_count_t got = sf_readf_short(file_, out, static_cast<sf_count_t>(frames));
    return got > 0 ? static_cast<size_t>(got) : 0;
  }

  SNDFILE* file_;
  int fd_;
  SF_INFO info_;
  unsigned bits_ = 16;
  std::vector<int16_t> narrow_;
};

}  // namespace

std::unique_ptr<MediaSource> OpenPcmSource(const std::string& path, Id3Tagged id3,
                                           SourceRequest request) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return nullptr;
  // MPEG audio is the decoder's: libsndfile would open it with a libmpg123 handle of
  // its own, which writes warnings to the host's standard error. A tagged file is
  // taken only when asked, and only when no frame sync follows the tags (a damaged
  // MPEG file is still not libsndfile's).
  const bool refuse = id3 == Id3Tagged::kAccept ? !StartsWithId3Tag(fd) || MpegSyncAfterId3Tags(fd)
                                                : StartsLikeMpegAudio(fd);
  if (refuse) {
    close(fd);
    return nullptr;
  }
  // libsndfile steps over leading ID3v2 tags itself before it looks at the format.
  SF_INFO info{};
  SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
  if (file == nullptr) {
    close(fd);
    return nullptr;
  }
  auto source = std::make_unique<PcmSource>(file, fd, info);
  const bool mpeg = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
  if (mpeg || info.samplerate <= 0 || info.channels <= 0 || info.frames <= 0) return nullptr;
  if (request.want != nullptr) {
    const PcmFormat& want = *request.want;
    // libsndfile neither resamples nor mixes channels.
    if (want.rate != source->Rate() || want.channels != source->Channels() ||
        !want.IsDeliverable()) {
      if (request.refused != nullptr) *request.refused = true;
      return nullptr;
    }
    source->DeliverBits(want.bits);
  }
  return source;
}

}  // namespace phonora::media
