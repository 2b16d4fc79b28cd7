// ALSA playback for the media stream: parameters negotiated step by step, and a write loop
// that survives underruns and suspends the way ALSA's own tools do.
#include "platform/media_alsa_out.h"

#include "platform/alsa_error.h"
#include "platform/alsa_recover.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace phonora::media {
namespace {

// A deep buffer in four periods of a fifth of a second: the render thread wakes five
// times a second, so that playing costs no more than a command-line player. The reported
// time follows what is heard all the same (the device's delay is taken off), and a stop
// discards what is queued.
constexpr unsigned kBufferTimeUs = 800000;
constexpr unsigned kPeriodTimeUs = 200000;
// How long one wait for room may last before the stop flag is looked at again. Longer
// than a period, so that the device's own period wake-up ends the wait, not the clock.
constexpr int kWaitMs = 400;

}  // namespace

AlsaOutput::~AlsaOutput() { Close(); }

bool AlsaOutput::Fail(const char* step, int err) {
  error_ = AlsaFailureText(step, device_, err);
  return false;
}

bool AlsaOutput::Open(const char* device, unsigned rate, unsigned channels) {
  device_ = device;
  channels_ = channels;
  int err = snd_pcm_open(&pcm_, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (err < 0) {
    pcm_ = nullptr;
    return Fail("open", err);
  }

  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  if ((err = snd_pcm_hw_params_any(pcm_, hw)) < 0) return Fail("hw params any", err);
  if ((err = snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
    return Fail("set access", err);
  if ((err = snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16)) < 0)
    return Fail("set format S16", err);
  if ((err = snd_pcm_hw_params_set_channels(pcm_, hw, channels)) < 0)
    return Fail("set channels", err);
  if ((err = snd_pcm_hw_params_set_rate_resample(pcm_, hw, 1)) < 0)
    return Fail("enable resampling", err);
  unsigned actualRate = rate;
  if ((err = snd_pcm_hw_params_set_rate_near(pcm_, hw, &actualRate, nullptr)) < 0)
    return Fail("set rate", err);
  // Another rate would play at the wrong speed and make the reported time wrong.
  if (actualRate != rate) return Fail("set rate (not available)", -EINVAL);
  unsigned bufferTime = kBufferTimeUs;
  if ((err = snd_pcm_hw_params_set_buffer_time_near(pcm_, hw, &bufferTime, nullptr)) < 0)
    return Fail("set buffer time", err);
  unsigned periodTime = kPeriodTimeUs;
  if ((err = snd_pcm_hw_params_set_period_time_near(pcm_, hw, &periodTime, nullptr)) < 0)
    return Fail("set period time", err);
  if ((err = snd_pcm_hw_params(pcm_, hw)) < 0) return Fail("install hw params", err);

  snd_pcm_uframes_t period = 0, buffer = 0;
  snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
  snd_pcm_hw_params_get_buffer_size(hw, &buffer);
  if (period == 0 || buffer == 0) return Fail("read period and buffer size", -EINVAL);
  periodFrames_ = period;

  snd_pcm_sw_params_t* sw = nullptr;
  snd_pcm_sw_params_alloca(&sw);
  if ((err = snd_pcm_sw_params_current(pcm_, sw)) < 0) return Fail("sw params current", err);
  // Start once the buffer is full, as aplay does, so that the first period does not run dry.
  if ((err = snd_pcm_sw_params_set_start_threshold(pcm_, sw, buffer)) < 0)
    return Fail("set start threshold", err);
  if ((err = snd_pcm_sw_params(pcm_, sw)) < 0) return Fail("install sw params", err);
  return true;
}

// An underrun or a suspend: the writes go on once the device takes them again.
bool AlsaOutput::Recover(int err, const std::atomic<bool>& stop) {
  int alsaError = err;
  switch (RecoverFromXrun(pcm_, err, stop, &alsaError)) {
    case XrunRecovery::kResumed:
    case XrunRecovery::kPrepared: return true;
    case XrunRecovery::kStopped: return false;
    case XrunRecovery::kFailed: break;
  }
  failed_ = true;
  return Fail("write", alsaError);
}

bool AlsaOutput::Write(const int16_t* samples, size_t frames, const std::atomic<bool>& stop) {
  while (frames > 0) {
    if (stop.load(std::memory_order_acquire)) return false;
    // While the device plays, write a whole period (or the rest of the block) at once:
    // filling each small gap as it opens would wake the thread twice a period.
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING) {
      const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
      if (avail < 0) {
        if (!Recover(static_cast<int>(avail), stop)) return false;
        continue;
      }
      if (static_cast<size_t>(avail) < std::min(frames, periodFrames_)) {
        snd_pcm_wait(pcm_, kWaitMs);
        continue;
      }
    }
    const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, samples, frames);
    if (written == -EAGAIN) {
      snd_pcm_wait(pcm_, kWaitMs);
      continue;
    }
    if (written < 0) {
      if (!Recover(static_cast<int>(written), stop)) return false;
      continue;
    }
    // A short count is normal in non-blocking mode: go on with the rest.
    samples += static_cast<size_t>(written) * channels_;
    frames -= static_cast<size_t>(written);
  }
  return true;
}

void AlsaOutput::StartIfPrepared() {
  if (pcm_ != nullptr && snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
}

int64_t AlsaOutput::Delay() {
  if (pcm_ == nullptr) return 0;
  // Before the start everything written is still queued; after an underrun or a drop
  // nothing is.
  const snd_pcm_state_t state = snd_pcm_state(pcm_);
  if (state != SND_PCM_STATE_RUNNING && state != SND_PCM_STATE_PREPARED) return 0;
  snd_pcm_sframes_t delay = 0;
  if (snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) return 0;
  return delay;
}

void AlsaOutput::Close() {
  if (pcm_ == nullptr) return;
  snd_pcm_drop(pcm_);
  snd_pcm_close(pcm_);
  pcm_ = nullptr;
}

}  // namespace phonora::media
