// The memory end of a media stream's decode mode. An AudioData holds a caller's buffer for
// audio in one PCM format; an AudioSample, made on a stream in decode mode, fills that
// buffer with the stream's next decoded audio and tells which stretch of the stream it
// holds.
//
// Contract: the thread that uses the stream uses its samples and their data. The buffer
// outlives the data it was handed to, and the stream and the data outlive the samples
// made on them.
#pragma once

#include <cstdint>

#include "platform/media_source.h"
#include "platform/media_stream.h"

namespace phonora::media {

class AudioData {
 public:
  AudioData() = default;
  AudioData(const AudioData&) = delete;
  AudioData& operator=(const AudioData&) = delete;

  // The format of the audio the buffer is to hold; false, changing nothing, for one that
  // no decoder delivers.
  bool SetFormat(const PcmFormat& format);
  // Hands over `size` bytes at `buffer`, which the caller keeps; the data holds nothing
  // yet. False, changing nothing, without a format, for a null buffer, or for a size
  // below one frame. Only whole frames are ever filled in.
  bool SetBuffer(uint32_t size, uint8_t* buffer);
  // The buffer's size, the buffer and the bytes of it that hold audio; false before a
  // buffer was handed over. Any pointer may be null.
  bool GetInfo(uint32_t* length, uint8_t** data, uint32_t* filled) const;

  const PcmFormat& Format() const { return format_; }
  uint32_t Length() const { return length_; }

 private:
  friend class AudioSample;

  PcmFormat format_{};
  uint8_t* buffer_ = nullptr;
  uint32_t length_ = 0;
  uint32_t filled_ = 0;
};

class AudioSample {
 public:
  // Made by MediaStream::CreateSample, which checks the data against the stream.
  AudioSample(MediaStream& stream, AudioData& data) : stream_(stream), data_(data) {}
  AudioSample(const AudioSample&) = delete;
  AudioSample& operator=(const AudioSample&) = delete;

  // Replaces the data's audio with the stream's next decoded frames, as many whole
  // frames as the buffer holds: true when any came, false at the end of the stream
  // (the data then holds none).
  bool Update();
  // The stream times of the first frame held and of the frame after the last (equal when
  // it holds none; both 0 before the first update), and the stream's current time.
  void GetSampleTimes(StreamTime* start, StreamTime* end, StreamTime* current) const;

 private:
  MediaStream& stream_;
  AudioData& data_;
  StreamTime start_ = 0;
  StreamTime end_ = 0;
};

}  // namespace phonora::media
