// A media file played through ALSA's "default" device on a thread of its own, with the
// file's duration and the current playing time in 100-ns units. The player's stream reader
// builds on this the way a multimedia stream object is used: create, say which decoders
// the graph may use, open the file (which starts playback at once), poll the time, stop.
//
// A stream given a PCM format (SetFormat) decodes instead: it opens the file without a
// device or clock, and samples made on it (CreateSample) take the decoded audio in that
// format into memory, one buffer at a time; its time is then how far it was decoded.
//
// Contract: one thread creates, opens, polls and destroys a stream, and in decode mode
// uses its samples. The render thread runs besides it from OpenFile until Stop (or the
// destructor) joins it; it alone touches the source and the device meanwhile, and shares
// only its atomics with the caller.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/media_source.h"

namespace phonora::media {

class AlsaOutput;
class AudioData;
class AudioSample;

// 100-nanosecond units, the unit of every time of this layer.
using StreamTime = int64_t;
constexpr StreamTime kStreamTimePerSecond = 10'000'000;

// True when the name's extension (after the last dot of the last path component) is WMV,
// ASF or WMA in any case: such files are never handed to the MPEG decoder.
bool IsWindowsMediaName(const std::string& path);

class MediaStream {
 public:
  // The ALSA device that playback uses unless told otherwise.
  static constexpr const char* kDefaultDevice = "default";

  explicit MediaStream(std::string device = kDefaultDevice);
  ~MediaStream();  // stops playback first
  MediaStream(const MediaStream&) = delete;
  MediaStream& operator=(const MediaStream&) = delete;

  // Lets OpenFile decode MPEG audio. Without it only the sampled formats are read.
  void AddMpegDecoder() { mpegDecoder_ = true; }
  // Decode mode: the audio is to be delivered in `format`. False, changing nothing, for
  // a format that no decoder delivers, and once a file is open.
  bool SetFormat(const PcmFormat& format);

  // Opens the file and, when `run`, opens the device and starts playing at once. A
  // sampled format that libsndfile recognises is read by it; other files go to the MPEG
  // decoder when it was added, and a file behind an ID3v2 tag in which that decoder finds
  // no frames goes to libsndfile after all. False, with nothing open, when no reader
  // accepts the file, or in decode mode when its reader cannot deliver the format
  // (FormatRefused then tells) or `run` is asked for; a second call on a stream that
  // already has a file is refused as well. A device that cannot be opened is no failure
  // here: the stream is over before it began (see GetTime).
  // `cancel`, when given, ends a long MPEG length scan early (the open then fails).
  bool OpenFile(const std::string& path, bool run, const std::atomic<bool>* cancel = nullptr);
  // Decode mode: the last OpenFile found a reader for the file that cannot deliver the
  // format.
  bool FormatRefused() const { return formatRefused_; }
  // After OpenFile with `run`: a file was opened but the output device could not be.
  bool OutputUnavailable() const { return outputUnavailable_; }
  // The output device failed during playback (the time then jumps to the end); seen
  // once GetTime shows the end.
  bool PlaybackFailed() const { return playbackFailed_.load(std::memory_order_acquire); }

  // Decode mode: a sample that takes the decoded audio into `data`, whose format must be
  // the stream's and which must have a buffer; null otherwise.
  std::unique_ptr<AudioSample> CreateSample(AudioData& data);
  // Decode mode: decodes up to `frames` frames of the set format into `out`; how many
  // came, 0 at the end or without a file. The stream's time moves past them.
  size_t Read(void* out, size_t frames);

  // The file's exact length; 0 before a file is open.
  StreamTime GetDuration() const { return duration_; }
  // Time played so far: frames written to the device less those it still holds, so it
  // follows what was heard, never decreasing; in decode mode, the time decoded so far.
  // 0 before playback starts. When the file is
  // done, or the device cannot play it (no device, a write error, a file that ends
  // before its length), the time is set to the duration so that a watcher sees the end.
  StreamTime GetTime() const;
  // Stops playback and discards what the device still holds; the time stays where it was.
  void Stop();

 private:
  void Render();
  void PublishPlayed(int64_t frames);

  const std::string device_;
  bool mpegDecoder_ = false;
  std::optional<PcmFormat> format_;  // decode mode
  bool formatRefused_ = false;
  bool outputUnavailable_ = false;
  std::unique_ptr<MediaSource> source_;
  std::unique_ptr<AlsaOutput> output_;  // used by the render thread while it runs
  unsigned rate_ = 0;
  int64_t frames_ = 0;
  StreamTime duration_ = 0;
  std::atomic<int64_t> playedFrames_{0};
  std::atomic<bool> stop_{false};
  std::atomic<bool> playbackFailed_{false};
  std::thread renderThread_;
};

}  // namespace phonora::media
