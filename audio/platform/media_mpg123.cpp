// MPEG audio files decoded with libmpg123 into 16-bit frames at the file's own rate and
// channel count, or into the PCM format a caller asks for.
#include "platform/media_source.h"

#include <mpg123.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>

#include "platform/media_file.h"

namespace phonora::media {
namespace {

// mpg123_init is required once per process before the first handle by the older releases
// of the library and harmless on the newer ones.
bool InitLibrary() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = mpg123_init() == MPG123_OK; });
  return ok;
}

// The decoder reads through these, so that a read can see a stop: the length scan
// walks the whole file, which takes seconds for a large one.
struct FileInput {
  int fd = -1;
  const std::atomic<bool>* cancel = nullptr;
};

mpg123_ssize_t ReadInput(void* handle, void* buffer, size_t bytes) {
  auto* input = static_cast<FileInput*>(handle);
  if (input->cancel != nullptr && input->cancel->load(std::memory_order_acquire)) return -1;
  ssize_t got;
  do {
    got = read(input->fd, buffer, bytes);
  } while (got < 0 && errno == EINTR);
  return got;
}

off_t SeekInput(void* handle, off_t offset, int whence) {
  return lseek(static_cast<FileInput*>(handle)->fd, offset, whence);
}

class MpegSource final : public MediaSource {
 public:
  MpegSource(mpg123_handle* handle, int fd, const std::atomic<bool>* cancel)
      : handle_(handle), input_{fd, cancel} {}
  ~MpegSource() override { Close(); }
  MpegSource(const MpegSource&) = delete;
  MpegSource& operator=(const MpegSource&) = delete;

  // Null `want`: 16-bit at the rate and channel count the file starts with.
  bool Open(const PcmFormat* want) {
    // Quiet: the library must not write to the host's standard error.
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    if (mpg123_replace_reader_handle(handle_, ReadInput, SeekInput, nullptr) != MPG123_OK)
      return false;
    FrameWalk walk;
    if (!Walk(&walk)) return false;
    PcmFormat forced{};
    if (want == nullptr && walk.formatChanges) {
      // The later parts are converted to the first part's rate and channel count, so
      // that every part plays at its own speed on one output.
      forced = {walk.firstRate, walk.firstChannels, 16};
      want = &forced;
    }
    if (walk.formatChanges) {
      // The encoder's delay and padding that the first part's tag states are not the
      // whole file's.
      mpg123_param(handle_, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    }
    mpg123_format_none(handle_);
    if (want != nullptr) {
      // That one format only: the decoder converts rate and channel count to it, or the
      // file cannot be opened for it.
      if (!want->IsDeliverable()) return false;
      const int channels = want->channels == 1 ? MPG123_MONO : MPG123_STEREO;
      const int encoding = want->bits == 8 ? MPG123_ENC_UNSIGNED_8 : MPG123_ENC_SIGNED_16;
      if (mpg123_format(handle_, static_cast<long>(want->rate), channels, encoding) != MPG123_OK)
        return false;
    } else {
      const long* rates = nullptr;
      size_t count = 0;
      mpg123_rates(&rates, &count);
      for (size_t i = 0; i < count; ++i)
        mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }

    if (lseek(input_.fd, 0, SEEK_SET) != 0) return false;
    if (mpg123_open_handle(handle_, &input_) != MPG123_OK) return false;
    opened_ = true;
    // The scan walks every frame: the length below is then counted, not estimated.
    if (mpg123_scan(handle_) != MPG123_OK) return false;
    long rate = 0;
    int channels = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding_) != MPG123_OK) return false;
    // A file in one format: the decoder's own count, which takes the encoder's delay
    // and padding off. Otherwise every part's frames at the output rate.
    const off_t length = walk.formatChanges ? walk.FramesAt(rate) : mpg123_length(handle_);
    const unsigned bits = encoding_ == MPG123_ENC_UNSIGNED_8 ? 8 : 16;
    if (rate <= 0 || channels <= 0 || length <= 0) return false;
    if (encoding_ != MPG123_ENC_SIGNED_16 && encoding_ != MPG123_ENC_UNSIGNED_8) return false;
    const PcmFormat got{static_cast<unsigned>(rate), static_cast<unsigned>(channels), bits};
    if (want != nullptr && got != *want) return false;
    rate_ = got.rate;
    channels_ = got.channels;
    bits_ = got.bits;
    frames_ = length;
    return true;
  }

  unsigned Rate() const override { return rate_; }
  unsigned Channels() const override { return channels_; }
  unsigned Bits() const override { return bits_; }
  int64_t Frames() const override { return frames_; }

  size_t Read(void* out, size_t frames) override {
    const size_t frameBytes = channels_ * (bits_ / 8);
    size_t done = 0;
    auto* bytes = static_cast<unsigned char*>(out);
    while (done < frames) {
      size_t got = 0;
      const int rc =
          mpg123_read(handle_, bytes + done * frameBytes, (frames - done) * frameBytes, &got);
      done += got / frameBytes;
      // Where the file changes format the decoder says so, and goes on converting to
      // the one output format.
      if (rc == MPG123_NEW_FORMAT && SameOutputFormat()) continue;
      if (rc != MPG123_OK || got == 0) break;
    }
    return done;
  }

 private:
  // Every frame's rate and sample count, read from the frame headers alone (nothing is
  // decoded): whether the format changes in mid-file, and how long each part is.
  struct FrameWalk {
    unsigned firstRate = 0;
    unsigned firstChannels = 0;
    bool formatChanges = false;
    std::map<long, int64_t> samplesByRate;
    int64_t FramesAt(long rate) const {
      int64_t frames = 0;
      for (const auto& [partRate, samples] : samplesByRate) frames += samples * rate / partRate;
      return frames;
    }
  };

  bool Walk(FrameWalk* walk) {
    if (mpg123_open_handle(handle_, &input_) != MPG123_OK) return false;
    int rc;
    while ((rc = mpg123_framebyframe_next(handle_)) == MPG123_OK || rc == MPG123_NEW_FORMAT) {
      mpg123_frameinfo info{};
      if (mpg123_info(handle_, &info) != MPG123_OK || info.rate <= 0) continue;
      const unsigned channels = info.mode == MPG123_M_MONO ? 1 : 2;
      if (walk->firstRate == 0) {
        walk->firstRate = static_cast<unsigned>(info.rate);
        walk->firstChannels = channels;
      } else if (static_cast<unsigned>(info.rate) != walk->firstRate ||
                 channels != walk->firstChannels) {
        walk->formatChanges = true;
      }
      walk->samplesByRate[info.rate] += mpg123_spf(handle_);
    }
    mpg123_close(handle_);
    const bool cancelled =
        input_.cancel != nullptr && input_.cancel->load(std::memory_order_acquire);
    return !cancelled && walk->firstRate != 0;
  }

  bool SameOutputFormat() {
    long rate = 0;
    int channels = 0, encoding = 0;
    return mpg123_getformat(handle_, &rate, &channels, &encoding) == MPG123_OK &&
           static_cast<unsigned>(rate) == rate_ && static_cast<unsigned>(channels) == channels_ &&
           encoding == encoding_;
  }

  void Close() {
    if (opened_) mpg123_close(handle_);
    mpg123_delete(handle_);
    opened_ = false;
    close(input_.fd);
  }

  mpg123_handle* handle_;
  FileInput input_;
  bool opened_ = false;
  unsigned rate_ = 0;
  unsigned channels_ = 0;
  unsigned bits_ = 16;
  int encoding_ = 0;
  int64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<MediaSource> OpenMpegSource(const std::string& path,
                                            const std::atomic<bool>* cancel,
                                            SourceRequest request) {
  if (!InitLibrary()) return nullptr;
  auto open = [&](const PcmFormat* want) -> std::unique_ptr<MediaSource> {
    const int fd = OpenRegularFile(path);
    if (fd < 0) return nullptr;
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (handle == nullptr) {
      close(fd);
      return nullptr;
    }
    auto source = std::make_unique<MpegSource>(handle, fd, cancel);
    if (!source->Open(want)) return nullptr;
    return source;
  };
  auto source = open(request.want);
  // Whether the format or the file was at fault: a file that opens in its own format is
  // MPEG audio that cannot be had in the one asked for.
  if (source == nullptr && request.want != nullptr && request.refused != nullptr &&
      open(nullptr) != nullptr)
    *request.refused = true;
  return source;
}

}  // namespace phonora::media
