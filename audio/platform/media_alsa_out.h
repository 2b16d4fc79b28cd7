// Playback of 16-bit interleaved frames on an ALSA device, for the media stream's render
// thread. One object per playback; all calls come from that one thread.
#pragma once

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace phonora::media {

class AlsaOutput {
 public:
  AlsaOutput() = default;
  ~AlsaOutput();
  AlsaOutput(const AlsaOutput&) = delete;
  AlsaOutput& operator=(const AlsaOutput&) = delete;

  // Opens `device` for `rate` Hz and `channels` channels, non-blocking so that a stop is
  // seen within one wait. On failure Error() names the step, the device and ALSA's reason.
  bool Open(const char* device, unsigned rate, unsigned channels);
  // Queues all `frames`, waiting for room as needed; returns early (false) when `stop`
  // becomes true or the device fails (Failed() then tells).
  bool Write(const int16_t* samples, size_t frames, const std::atomic<bool>& stop);
  // Starts a stream too short to have reached the start threshold by itself.
  void StartIfPrepared();
  // Frames written but not yet played; 0 once the device has stopped.
  int64_t Delay();
  // Discards what is still queued and closes the device.
  void Close();

  unsigned Channels() const { return channels_; }
  size_t PeriodFrames() const { return periodFrames_; }
  const std::string& Error() const { return error_; }
  // The device failed while playing (not a stop).
  bool Failed() const { return failed_; }

 private:
  bool Fail(const char* step, int err);
  bool Recover(int err, const std::atomic<bool>& stop);

  snd_pcm_t* pcm_ = nullptr;
  std::string device_;
  unsigned channels_ = 0;
  size_t periodFrames_ = 0;
  std::string error_;
  bool failed_ = false;
};

}  // namespace phonora::media
