// The capture layer: ALSA capture devices shaped like the looping capture buffer the
// recorder drives.
//
// - EnumerateCaptureDevices reports each ALSA PCM with a hint that can capture; the
//   PCM "default" is reported with a null name (it stands for the default device).
// - CaptureDevice is an opened device name; CaptureBuffer is a ring of bytes in one
//   exact format (no conversion, no resampling), filled by a thread of the layer from
//   ALSA while started. Notification positions are byte offsets in the ring: when the
//   byte at an offset has been captured, its event is set. A device that fails sets
//   every notification event once, so waiters see the failure, and reports it from
//   then on (GetCurrentPosition, Stop).
// - Lock hands out the ring memory itself: bytes before the read cursor stay valid
//   until the filler comes round the ring again (a reader that falls a whole ring
//   behind loses audio, as a ring must).
//
// Threads: every operation is for one controlling thread; the layer's own filler
// thread exists between Start and Stop and only writes the ring, the cursor and the
// events.
#pragma once

#include <atomic>
#include <cstdint>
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
  // Fails with DSERR_NODRIVER (no such capture PCM), DSERR_ALLOCATED (busy) or E_FAIL.
  static HRESULT Create(const char* name, std::unique_ptr<CaptureDevice>* device);
  const std::string& Name() const { return name_; }

  // A stopped ring of bufferBytes (a whole number of frames) in the PCM format
  // `format`; DSERR_BADFORMAT when the device does not take it exactly.
  HRESULT CreateCaptureBuffer(const WAVEFORMATEX& format, std::uint32_t bufferBytes,
                              std::unique_ptr<CaptureBuffer>* buffer) const;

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
  // Starts looping capture; E_OUTOFMEMORY when the filler thread cannot be started.
  HRESULT Start();
  // Stops the capture and the filler; the failure of a failed device, else S_OK.
  HRESULT Stop();
  HRESULT GetCurrentPosition(std::uint32_t* captureCursor, std::uint32_t* readCursor) const;
  HRESULT Lock(std::uint32_t offset, std::uint32_t bytes, std::uint8_t** part1,
               std::uint32_t* bytes1, std::uint8_t** part2, std::uint32_t* bytes2);
  HRESULT Unlock(std::uint8_t* part1, std::uint32_t bytes1, std::uint8_t* part2,
                 std::uint32_t bytes2);

 private:
  friend class CaptureDevice;
  CaptureBuffer(snd_pcm_t* pcm, std::uint32_t frameBytes, std::uint32_t bufferBytes,
                std::uint32_t chunkFrames, int wakeFd);
  void FillLoop();
  void Advance(std::uint32_t bytes);
  void Fail(HRESULT failure);

  snd_pcm_t* const pcm_;
  const std::uint32_t frameBytes_;
  const std::uint32_t size_;
  const std::uint32_t chunkFrames_;  // most frames read at once
  const int wakeFd_;                 // eventfd that wakes the filler for a stop
  std::unique_ptr<std::uint8_t[]> ring_;
  std::vector<PositionNotify> positions_;
  std::atomic<std::uint64_t> captured_{0};  // bytes captured since creation
  std::atomic<HRESULT> failure_{S_OK};
  std::atomic<bool> stopping_{false};
  std::thread filler_;
  bool running_ = false;
};

}  // namespace phonora
