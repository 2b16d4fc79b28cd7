// MPEG audio files decoded with libmpg123 into 16-bit frames.
#include "platform/media_source.h"

#include <mpg123.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

  bool Open() {
    // Quiet: the library must not write to the host's standard error.
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    if (mpg123_replace_reader_handle(handle_, ReadInput, SeekInput, nullptr) != MPG123_OK)
      return false;
    // Only 16-bit output, at the file's own rate and channel count.
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
      mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    if (mpg123_open_handle(handle_, &input_) != MPG123_OK) return false;
    opened_ = true;
    // The scan walks every frame: the length below is then counted, not estimated.
    if (mpg123_scan(handle_) != MPG123_OK) return false;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) return false;
    const off_t length = mpg123_length(handle_);
    if (rate <= 0 || channels <= 0 || encoding != MPG123_ENC_SIGNED_16 || length <= 0) return false;
    rate_ = static_cast<unsigned>(rate);
    channels_ = static_cast<unsigned>(channels);
    frames_ = length;
    return true;
  }

  unsigned Rate() const override { return rate_; }
  unsigned Channels() const override { return channels_; }
  int64_t Frames() const override { return frames_; }

  size_t Read(int16_t* out, size_t frames) override {
    const size_t frameBytes = channels_ * sizeof(int16_t);
    size_t done = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    while (done < frames) {
      size_t got = 0;
      const int rc =
          mpg123_read(handle_, bytes + done * frameBytes, (frames - done) * frameBytes, &got);
      done += got / frameBytes;
      // A format change in mid-file would need a new renderer set-up; the file ends
      // there, as at an error.
      if (rc != MPG123_OK || got == 0) break;
    }
    return done;
  }

 private:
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
  int64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<MediaSource> OpenMpegSource(const std::string& path,
                                            const std::atomic<bool>* cancel) {
  if (!InitLibrary()) return nullptr;
  const int fd = OpenRegularFile(path);
  if (fd < 0) return nullptr;
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  if (handle == nullptr) {
    close(fd);
    return nullptr;
  }
  auto source = std::make_unique<MpegSource>(handle, fd, cancel);
  if (!source->Open()) return nullptr;
  return source;
}

}  // namespace phonora::media
