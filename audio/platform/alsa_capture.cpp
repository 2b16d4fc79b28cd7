// ALSA under the capture layer: device hints, exact hardware parameters, and a filler
// thread that reads the PCM into the ring.
#include "platform/alsa_capture.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/alsa_error.h"
#include "platform/alsa_recover.h"
#include "platform/worker_thread.h"

namespace phonora {
namespace {

// How often a filler that found the ring full looks again.
constexpr int kFullRingPollMs = 5;

// Conversions of any kind would hide what the device really takes.
constexpr int kExactOpenMode =
    SND_PCM_NONBLOCK | SND_PCM_NO_AUTO_RESAMPLE | SND_PCM_NO_AUTO_CHANNELS | SND_PCM_NO_AUTO_FORMAT;

HRESULT FromOpenError(int err) {
  if (err == -ENOENT || err == -ENODEV || err == -ENXIO || err == -EINVAL) return E_NO_DEVICE;
  if (err == -EBUSY || err == -EAGAIN) return E_DEVICE_BUSY;
  return E_FAIL;
}

struct HintList {
  void** hints = nullptr;
  ~HintList() {
    if (hints) snd_device_name_free_hint(hints);
  }
};

struct HintText {
  char* text;
  explicit HintText(void* hint, const char* id) : text(snd_device_name_get_hint(hint, id)) {}
  ~HintText() { free(text); }
};

// 8-bit PCM is unsigned, 16-bit signed little-endian; nothing else is recorded.
bool AlsaFormatOf(const WAVEFORMATEX& f, snd_pcm_format_t* out) {
  if (f.wFormatTag != WAVE_FORMAT_PCM || f.nChannels == 0 || f.nSamplesPerSec == 0) return false;
  if (f.wBitsPerSample == 8) *out = SND_PCM_FORMAT_U8;
  else if (f.wBitsPerSample == 16) *out = SND_PCM_FORMAT_S16_LE;
  else return false;
  std::uint32_t frame = f.wBitsPerSample / 8u * f.nChannels;
  return f.nBlockAlign == frame &&
         f.nAvgBytesPerSec == static_cast<std::uint64_t>(f.nSamplesPerSec) * frame;
}

void Report(std::string* error, const char* step, const std::string& device, int err) {
  if (error) *error = AlsaFailureText(step, device, err);
}

// Negotiates exactly `format` on an open PCM, with a period of about 1/8 s; on a
// refused step returns ALSA's error and names the step.
int SetExactHwParams(snd_pcm_t* pcm, const WAVEFORMATEX& format, snd_pcm_format_t alsaFormat,
                     snd_pcm_uframes_t* periodFrames, const char** step) {
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  unsigned rate = format.nSamplesPerSec;
  // Few wake-ups: the recorder drains blocks of an eighth of a second, so a period of
  // that length hands it one block per wake-up while the filler sleeps in between.
  snd_pcm_uframes_t period = std::max(32u, rate / 8);
  // A deep device buffer (4 s, as deep as the ring) rides out scheduling delays of the
  // filler thread: an overrun loses audio.
  snd_pcm_uframes_t buffer = period * 32;
  int err;
  if ((err = snd_pcm_hw_params_any(pcm, hw)) < 0) return *step = "hw params any", err;
  if ((err = snd_pcm_hw_params_set_rate_resample(pcm, hw, 0)) < 0)
    return *step = "disable resampling", err;
  if ((err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
    return *step = "set access", err;
  if ((err = snd_pcm_hw_params_set_format(pcm, hw, alsaFormat)) < 0)
    return *step = "set format", err;
  if ((err = snd_pcm_hw_params_set_channels(pcm, hw, format.nChannels)) < 0)
    return *step = "set channels", err;
  if ((err = snd_pcm_hw_params_set_rate(pcm, hw, rate, 0)) < 0) return *step = "set rate", err;
  if ((err = snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr)) < 0)
    return *step = "set period size", err;
  if ((err = snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer)) < 0)
    return *step = "set buffer size", err;
  if ((err = snd_pcm_hw_params(pcm, hw)) < 0) return *step = "install hw params", err;
  // The _near steps may settle anywhere; the filler needs at least two periods.
  if (snd_pcm_hw_params_get_period_size(hw, &period, nullptr) < 0 ||
      snd_pcm_hw_params_get_buffer_size(hw, &buffer) < 0 || period == 0 || buffer < 2 * period)
    return *step = "read period and buffer size", -EINVAL;
  *periodFrames = period;
  return 0;
}

}  // namespace

void EnumerateCaptureDevices(CaptureEnumProc proc, void* context) {
  HintList list;
  if (snd_device_name_hint(-1, "pcm", &list.hints) < 0) return;
  for (void** hint = list.hints; *hint; ++hint) {
    HintText name(*hint, "NAME");
    HintText description(*hint, "DESC");
    HintText ioid(*hint, "IOID");
    if (!name.text || (ioid.text && std::strcmp(ioid.text, "Input") != 0)) continue;
    std::string text = description.text ? description.text : "";
    std::replace(text.begin(), text.end(), '\n', ' ');
    bool isDefault = std::strcmp(name.text, "default") == 0;
    if (!proc(isDefault ? nullptr : name.text, text.c_str(), context)) return;
  }
}

HRESULT CaptureDevice::Create(const char* name, std::unique_ptr<CaptureDevice>* device,
                              std::string* error) {
  snd_pcm_t* pcm = nullptr;
  int err = snd_pcm_open(&pcm, name, SND_PCM_STREAM_CAPTURE, kExactOpenMode);
  if (err < 0) {
    Report(error, "open for capture", name, err);
    return FromOpenError(err);
  }
  snd_pcm_close(pcm);
  device->reset(new (std::nothrow) CaptureDevice(name));
  return *device ? S_OK : E_OUTOFMEMORY;
}

HRESULT CaptureDevice::CreateCaptureBuffer(const WAVEFORMATEX& format, std::uint32_t bufferBytes,
                                           std::unique_ptr<CaptureBuffer>* buffer,
                                           std::string* error) const {
  buffer->reset();
  snd_pcm_format_t alsaFormat;
  if (!AlsaFormatOf(format, &alsaFormat)) {
    Report(error, "choose a PCM format", name_, -EINVAL);
    return E_BAD_FORMAT;
  }
  if (bufferBytes == 0 || bufferBytes % format.nBlockAlign != 0) return E_INVALIDARG;
  snd_pcm_t* pcm = nullptr;
  int err = snd_pcm_open(&pcm, name_.c_str(), SND_PCM_STREAM_CAPTURE, kExactOpenMode);
  if (err < 0) {
    Report(error, "open for capture", name_, err);
    return FromOpenError(err);
  }
  snd_pcm_uframes_t period = 0;
  const char* step = "";
  if ((err = SetExactHwParams(pcm, format, alsaFormat, &period, &step)) < 0) {
    Report(error, step, name_, err);
    snd_pcm_close(pcm);
    return E_BAD_FORMAT;
  }
  std::unique_ptr<std::uint8_t[]> ring(new (std::nothrow) std::uint8_t[bufferBytes]());
  int wakeFd = ring ? eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC) : -1;
  if (wakeFd >= 0) {
    buffer->reset(new (std::nothrow)
                      CaptureBuffer(pcm, name_, format.nBlockAlign, bufferBytes,
                                    static_cast<std::uint32_t>(period), wakeFd, std::move(ring)));
  }
  if (!*buffer) {
    if (wakeFd >= 0) close(wakeFd);
    snd_pcm_close(pcm);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

CaptureBuffer::CaptureBuffer(snd_pcm_t* pcm, std::string device, std::uint32_t frameBytes,
                             std::uint32_t bufferBytes, std::uint32_t chunkFrames, int wakeFd,
                             std::unique_ptr<std::uint8_t[]> ring)
    : pcm_(pcm), device_(std::move(device)), frameBytes_(frameBytes), size_(bufferBytes),
      chunkFrames_(chunkFrames), wakeFd_(wakeFd), ring_(std::move(ring)) {}

CaptureBuffer::~CaptureBuffer() {
  Stop();
  snd_pcm_close(pcm_);
  close(wakeFd_);
}

HRESULT CaptureBuffer::SetNotificationPositions(const PositionNotify* positions, int count) {
  if (running_) return E_INVALID_CALL;
  if (count < 0 || (count > 0 && !positions)) return E_INVALIDARG;
  for (int i = 0; i < count; ++i)
    if (positions[i].dwOffset >= size_ || !positions[i].hEventNotify) return E_INVALIDARG;
  positions_.assign(positions, positions + count);
  return S_OK;
}

void CaptureBuffer::SetFallingBehindHandler(std::function<void()> handler, std::uint32_t bytes) {
  if (running_) return;
  behindHandler_ = std::move(handler);
  behindBytes_ = bytes;
}

HRESULT CaptureBuffer::Start() {
  if (running_) return S_OK;
  if (Failed(failure_)) return failure_;
  // Started by the filler itself, just before its first read: a device started before
  // its reader runs (thread creation can take long on a loaded machine) would overrun.
  if (snd_pcm_prepare(pcm_) < 0) return E_FAIL;
  std::uint64_t drained;
  while (read(wakeFd_, &drained, sizeof drained) > 0) {
  }
  stopping_ = false;
  if (!StartWorkerThread(&filler_, [this] { FillLoop(); })) {
    snd_pcm_drop(pcm_);
    return E_OUTOFMEMORY;
  }
  running_ = true;
  return S_OK;
}

HRESULT CaptureBuffer::Stop() {
  if (running_) {
    stopping_ = true;
    std::uint64_t one = 1;
    while (write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    filler_.join();
    if (Succeeded(failure_)) ReadWhatTheDeviceHolds();
    snd_pcm_drop(pcm_);
    running_ = false;
  }
  return failure_;
}

HRESULT CaptureBuffer::GetCurrentPosition(std::uint32_t* captureCursor,
                                          std::uint32_t* readCursor) const {
  // Also after a failure: what was captured before it can still be drained.
  auto cursor = static_cast<std::uint32_t>(captured_.load(std::memory_order_acquire) % size_);
  if (captureCursor) *captureCursor = cursor;
  if (readCursor) *readCursor = cursor;
  return S_OK;
}

HRESULT CaptureBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, std::uint8_t** part1,
                            std::uint32_t* bytes1, std::uint8_t** part2, std::uint32_t* bytes2) {
  if (!part1 || !bytes1 || offset >= size_ || bytes > size_ || bytes == 0) return E_INVALIDARG;
  std::uint32_t first = std::min(bytes, size_ - offset);
  *part1 = ring_.get() + offset;
  *bytes1 = first;
  if (part2) *part2 = first < bytes ? ring_.get() : nullptr;
  if (bytes2) *bytes2 = bytes - first;
  if (first < bytes && (!part2 || !bytes2)) return E_INVALIDARG;
  return S_OK;
}

HRESULT CaptureBuffer::Unlock(std::uint8_t*, std::uint32_t bytes1, std::uint8_t*,
                              std::uint32_t bytes2) {
  released_.fetch_add(std::uint64_t{bytes1} + bytes2, std::memory_order_release);
  return S_OK;
}

// The filler reads a period at a time; what the device captured since its last read
// belongs to the recording as well. Only as much as the ring holds without overwriting
// bytes the reader has not released yet.
void CaptureBuffer::ReadWhatTheDeviceHolds() {
  std::uint64_t room = size_ - (captured_.load(std::memory_order_relaxed) -
                                released_.load(std::memory_order_acquire));
  while (room >= frameBytes_) {
    auto offset = static_cast<std::uint32_t>(captured_.load(std::memory_order_relaxed) % size_);
    std::uint64_t frames =
        std::min<std::uint64_t>((size_ - offset) / frameBytes_, room / frameBytes_);
    frames = std::min<std::uint64_t>(frames, chunkFrames_);
    snd_pcm_sframes_t got =
        snd_pcm_readi(pcm_, ring_.get() + offset, static_cast<snd_pcm_uframes_t>(frames));
    if (got == -EINTR) continue;
    if (got == 0 || got == -EAGAIN) return;
    if (got < 0) {
      // Met at the very end all the same: an overrun or a suspend lost audio, anything
      // else is the device's failure. Nothing is read after either.
      const int err = static_cast<int>(got);
      if (IsXrun(err)) overrun_ = true;
      else Fail(E_DEVICE_FAILED, "read", err);
      return;
    }
    Advance(static_cast<std::uint32_t>(got) * frameBytes_);
    room -= static_cast<std::uint64_t>(got) * frameBytes_;
  }
  // The ring is full and the device still holds audio: it cannot be kept.
  const snd_pcm_sframes_t left = snd_pcm_avail(pcm_);
  if (left > 0 || IsXrun(static_cast<int>(left))) overrun_ = true;
}

void CaptureBuffer::Advance(std::uint32_t bytes) {
  std::uint64_t before = captured_.load(std::memory_order_relaxed);
  captured_.store(before + bytes, std::memory_order_release);
  auto start = static_cast<std::uint32_t>(before % size_);
  for (const PositionNotify& p : positions_) {
    std::uint32_t distance = (p.dwOffset + size_ - start) % size_;
    if (distance < bytes) p.hEventNotify->Set();
  }
}

void CaptureBuffer::Fail(HRESULT failure, const char* step, int err) {
  failureText_ = AlsaFailureText(step, device_, err);
  failure_ = failure;
  for (const PositionNotify& p : positions_) p.hEventNotify->Set();
}

void CaptureBuffer::FillLoop() {
  int count = snd_pcm_poll_descriptors_count(pcm_);
  if (count <= 0) return Fail(E_FAIL, "count poll descriptors", count < 0 ? count : -EINVAL);
  std::vector<pollfd> fds(static_cast<std::size_t>(count) + 1);
  fds[0] = {wakeFd_, POLLIN, 0};
  if (snd_pcm_poll_descriptors(pcm_, fds.data() + 1, static_cast<unsigned>(count)) != count)
    return Fail(E_FAIL, "get poll descriptors", -EINVAL);
  if (int err = snd_pcm_start(pcm_); err < 0) return Fail(E_DEVICE_FAILED, "start", err);
  while (!stopping_) {
    // Acquire: orders the reader's use of the bytes it unlocked before our next lap over
    // them.
    const std::uint64_t unreleased =
        captured_.load(std::memory_order_relaxed) - released_.load(std::memory_order_acquire);
    const std::uint64_t room = size_ - unreleased;
    if (room < frameBytes_) {
      // The reader still holds the whole ring: what it has not taken is never
      // overwritten. The device's own buffer keeps the audio meanwhile; should the
      // reader stay away longer, the device overruns and the gap is reported.
      if (poll(fds.data(), 1, kFullRingPollMs) > 0 && (fds[0].revents & POLLIN)) return;
      continue;
    }
    auto offset = static_cast<std::uint32_t>(captured_.load(std::memory_order_relaxed) % size_);
    std::uint32_t frames = std::min((size_ - offset) / frameBytes_, chunkFrames_);
    frames = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, room / frameBytes_));
    snd_pcm_sframes_t got = snd_pcm_readi(pcm_, ring_.get() + offset, frames);
    if (got > 0) {
      Advance(static_cast<std::uint32_t>(got) * frameBytes_);
      if (behindHandler_ &&
          captured_.load(std::memory_order_relaxed) - released_.load(std::memory_order_acquire) >=
              behindBytes_)
        behindHandler_();
      continue;
    }
    int err = static_cast<int>(got);
    if (got == 0 || err == -EAGAIN) {
      if (poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return Fail(E_DEVICE_FAILED, "wait for capture", -errno);
      }
      if (fds[0].revents & POLLIN) return;
      unsigned short revents = 0;
      // Lets the PCM consume its wake-up (a plugin's timer, for instance); an error
      // it reports comes back from the next read.
      snd_pcm_poll_descriptors_revents(pcm_, fds.data() + 1, static_cast<unsigned>(count),
                                       &revents);
      continue;
    }
    if (err == -EINTR) continue;
    if (!Recover(err)) return;
  }
}

// An overrun or a suspend: the ring skips what the device dropped, capture goes on, and
// the gap is reported as a loss. Anything else fails the device. Whether capture goes on.
bool CaptureBuffer::Recover(int err) {
  int alsaError = err;
  switch (RecoverFromXrun(pcm_, err, stopping_, &alsaError)) {
    case XrunRecovery::kResumed:
      overrun_ = true;  // what the suspend lasted is not in the ring
      return true;
    case XrunRecovery::kPrepared:
      overrun_ = true;
      if ((alsaError = snd_pcm_start(pcm_)) < 0) {
        Fail(E_DEVICE_FAILED, "restart after an overrun", alsaError);
        return false;
      }
      return true;
    case XrunRecovery::kStopped: overrun_ = true; return false;
    case XrunRecovery::kFailed: break;
  }
  Fail(E_DEVICE_FAILED, "read", alsaError);
  return false;
}

}  // namespace phonora
