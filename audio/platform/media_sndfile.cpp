// WAV, FLAC and other sampled files read with libsndfile into 16-bit frames, or 8-bit ones
// narrowed from them.
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/media_file.h"
#include "platform/media_source.h"

namespace phonora::media {
namespace {

// The part of a file from `base` on, as libsndfile's virtual I/O sees it: the stream
// after the leading ID3v2 tags, so that libsndfile never has to step over them itself
// (it does not count a tag's footer).
struct FileView {
  int fd = -1;
  sf_count_t base = 0;
  sf_count_t length = 0;
  sf_count_t position = 0;

  static FileView& Of(void* user) { return *static_cast<FileView*>(user); }
  static sf_count_t Length(void* user) { return Of(user).length; }
  static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    FileView& view = Of(user);
    const sf_count_t from = whence == SEEK_CUR   ? view.position
                            : whence == SEEK_END ? view.length
                                                 : 0;
    if (from + offset < 0) return -1;
    view.position = from + offset;
    return view.position;
  }
  static sf_count_t Read(void* out, sf_count_t count, void* user) {
    FileView& view = Of(user);
    sf_count_t done = 0;
    while (done < count) {
      const ssize_t got =
          pread(view.fd, static_cast<char*>(out) + done, static_cast<size_t>(count - done),
                static_cast<off_t>(view.base + view.position + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += got;
    }
    view.position += done;
    return done;
  }
  static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
  static sf_count_t Tell(void* user) { return Of(user).position; }
};

SF_VIRTUAL_IO g_fileViewIo = {FileView::Length, FileView::Seek, FileView::Read, FileView::Write,
                              FileView::Tell};

class PcmSource final : public MediaSource {
 public:
  PcmSource(SNDFILE* file, std::unique_ptr<FileView> view, const SF_INFO& info)
      : file_(file), view_(std::move(view)), info_(info) {}
  ~PcmSource() override {
    sf_close(file_);
    close(view_->fd);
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
    if (!IsFloat()) {
      const sf_count_t got = sf_readf_short(file_, out, static_cast<sf_count_t>(frames));
      return got > 0 ? static_cast<size_t>(got) : 0;
    }
    // Floating-point samples are in -1.0 .. 1.0. Read as shorts without scaling, every
    // one would be 0 or +-1; libsndfile's own scaling maps the file's peak to full
    // scale, which would change the level. So they are scaled here, at their level.
    size_t done = 0;
    while (done < frames) {
      const size_t chunk = std::min(frames - done, kNarrowChunk);
      floats_.resize(chunk * Channels());
      const sf_count_t got = sf_readf_float(file_, floats_.data(), static_cast<sf_count_t>(chunk));
      if (got <= 0) break;
      for (size_t i = 0; i < static_cast<size_t>(got) * Channels(); ++i)
        out[done * Channels() + i] =
            static_cast<int16_t>(std::lrint(std::clamp(floats_[i], -1.0f, 1.0f) * 32767.0f));
      done += static_cast<size_t>(got);
      if (static_cast<size_t>(got) < chunk) break;
    }
    return done;
  }
  bool IsFloat() const {
    const int subtype = info_.format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
  }

  SNDFILE* file_;
  std::unique_ptr<FileView> view_;  // read by file_'s virtual I/O
  SF_INFO info_;
  unsigned bits_ = 16;
  std::vector<int16_t> narrow_;
  std::vector<float> floats_;
};

}  // namespace

std::unique_ptr<MediaSource> OpenPcmSource(const std::string& path, Id3Tagged id3,
                                           SourceRequest request) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return nullptr;
  // MPEG audio is the decoder's: libsndfile would open it with a libmpg123 handle of
  // its own, which writes warnings to the host's standard error. A tagged file is
  // taken only when asked, and only when the magic of a sampled container follows the
  // tags.
  const uint64_t start = OffsetAfterId3Tags(fd);
  const bool refuse = id3 == Id3Tagged::kAccept
                          ? start == 0 || !StartsWithSampledContainer(fd, start)
                          : StartsLikeMpegAudio(fd);
  struct stat st {};
  auto view = std::make_unique<FileView>();
  if (refuse || fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) < start) {
    close(fd);
    return nullptr;
  }
  view->fd = fd;
  view->base = static_cast<sf_count_t>(start);
  view->length = static_cast<sf_count_t>(st.st_size) - view->base;
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&g_fileViewIo, SFM_READ, &info, view.get());
  if (file == nullptr) {
    close(fd);
    return nullptr;
  }
  auto source = std::make_unique<PcmSource>(file, std::move(view), info);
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
