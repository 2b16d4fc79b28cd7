// The capture layer: ALSA capture devices shaped like the looping capture buffer the
// recorder drives.
//
// - EnumerateCaptureDevices reports each ALSA PCM with a hint that can capture; the
//   PCM "default" is reported with a null name (it stands for the default device).
// - CaptureDevice is an opened device name; CaptureBuffer is a ring of bytes in one
//   exact format (no conversion, no resampling), filled by a thread of the layer from
//   ALSA while started. Notification positions are byte offsets in the ring: when the
//   byte at an offset has been captured, its event is set. A device that fails stops
//   filling, sets every notification event once so that waiters drain what it
//   captured, and reports the failure from Stop (and Start) from then on.
// - Lock hands out the ring memory itself: bytes before the read cursor stay valid
//   until they are unlocked; the filler never overwrites bytes the reader has not
//   unlocked (with the ring full it leaves the audio in the device, which overruns if
//   the reader stays away: a loss, reported by TakeOverrun). Unlock hands them back:
//   the filler's next lap over them is ordered after the reader's use.
//
// Threads: the layer's own filler thread exists between Start and Stop and only writes
// the ring, the cursor, the failure and the events. Callers may use a CaptureBuffer
// from several threads as long as no two calls on it run at the same time (the
// recorder holds one mutex around each drain and around the end of a recording, on
// whichever thread runs them), with one exception: Failure() may be read at any time.
// Everything a call leaves behind is seen by the next call after the caller's own
// hand-over (the mutex, a thread start or join). CaptureDevice is used by one thread.
//
// Failures of the set-up and of the device also come as text, naming the step, the
// device and ALSA's reason (AlsaFailureText).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "phonora.h"
#include "platform/event.h"
#include "platform/hresult.h"

typedef struct _snd_pcm snd_pcm_t;

namespace phonora {

struct PositionNotify {
  std::uint32_t dwOffset = 0;
  std::shared_ptr<Event> hEventNotify;
};

// name is null for the default device; description has no line breaks. Returning
// false ends the enumeration.
using CaptureEnumProc = bool (*)(const char* name, const char* description, void* context);
void EnumerateCaptureDevices(CaptureEnumProc proc, void* context);

class CaptureBuffer;

class CaptureDevice {
 public:
  // Fails with E_NO_DEVICE (no such capture PCM), E_DEVICE_BUSY (busy) or E_FAIL; the
  // reason in *error when given.
  static HRESULT Create(const char* name, std::unique_ptr<CaptureDevice>* device,
                        std::string* error = nullptr);
  const std::string& Name() const { return name_; }

  // A stopped ring of bufferBytes (a whole number of frames) in the PCM format
  // `format`; E_BAD_FORMAT when the device does not take it exactly.
  HRESULT CreateCaptureBuffer(const WAVEFORMATEX& format, std::uint32_t bufferBytes,
                              std::unique_ptr<CaptureBuffer>* buffer,
                              std::string* error = nullptr) const;

 private:
  explicit CaptureDevice(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

class CaptureBuffer {
 public:
  ~CaptureBuffer();
  CaptureBuffer(const CaptureBuffer&) = delete;
  CaptureBuffer& operator=(const CaptureBuffer&) = delete;

  // Only while stopped.
  HRESULT SetNotificationPositions(const PositionNotify* positions, int count);
  // Only while stopped: after every read that leaves at least `bytes` captured but not
  // yet unlocked, the filler calls `handler` on its own thread. The handler must not
  // wait for anything; it may drain (GetCurrentPosition, Lock, Unlock) provided no
  // other call on the buffer runs at the same time, and it rescues what a reader that
  // fell behind would otherwise lose when the filler comes round the ring.
  void SetFallingBehindHandler(std::function<void()> handler, std::uint32_t bytes);
  // Starts looping capture; E_OUTOFMEMORY when the filler thread cannot be started.
  HRESULT Start();
  // Stops the capture and the filler, after one last read of what the device captured
  // up to now (whole frames); the failure of a failed device, else S_OK. An overrun or
  // suspend met by that read counts as one (TakeOverrun), an error there as a failure.
  HRESULT Stop();
  // The failure of a failed device (S_OK while it works); any thread, any time. Once it
  // is seen, the cursor has reached everything the device captured.
  HRESULT Failure() const { return failure_.load(); }
  // Whether the device lost audio since the last call (an overrun, or a suspend that
  // needed a fresh start): the ring then goes on after a gap. Any thread, any time.
  bool TakeOverrun() { return overrun_.exchange(false); }
  // What failed, once Failure() reports it.
  const std::string& FailureText() const { return failureText_; }
  HRESULT GetCurrentPosition(std::uint32_t* captureCursor, std::uint32_t* readCursor) const;
  HRESULT Lock(std::uint32_t offset, std::uint32_t bytes, std::uint8_t** part1,
               std::uint32_t* bytes1, std::uint8_t** part2, std::uint32_t* bytes2);
  HRESULT Unlock(std::uint8_t* part1, std::uint32_t bytes1, std::uint8_t* part2,
                 std::uint32_t bytes2);

 private:
  friend class CaptureDevice;
  CaptureBuffer(snd_pcm_t* pcm, std::string device, std::uint32_t frameBytes,
                std::uint32_t bufferBytes, std::uint32_t chunkFrames, int wakeFd,
                std::unique_ptr<std::uint8_t[]> ring);
  void FillLoop();
  void Advance(std::uint32_t bytes);
  void ReadWhatTheDeviceHolds();
  void Fail(HRESULT failure, const char* step, int err);
  bool Recover(int err);

  snd_pcm_t* const pcm_;
  const std::string device_;
  const std::uint32_t frameBytes_;
  const std::uint32_t size_;
  const std::uint32_t chunkFrames_;  // most frames read at once
  const int wakeFd_;                 // eventfd that wakes the filler for a stop
  std::unique_ptr<std::uint8_t[]> ring_;
  std::vector<PositionNotify> positions_;
  std::function<void()> behindHandler_;
  std::uint32_t behindBytes_ = 0;
  std::atomic<std::uint64_t> captured_{0};  // bytes captured since creation
  std::atomic<std::uint64_t> released_{0};  // bytes unlocked by the reader since creation
  std::atomic<HRESULT> failure_{S_OK};
  std::string failureText_;  // written by the filler before failure_, then fixed
  std::atomic<bool> stopping_{false};
  std::atomic<bool> overrun_{false};
  std::thread filler_;
  bool running_ = false;
};

}  // namespace phonora
