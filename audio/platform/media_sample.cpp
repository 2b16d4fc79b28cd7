/*
 * Holds a caller's buffer with its PCM format, which must be set before the buffer.
 * AudioSample::Update refills that buffer with whole frames read through the stream and records
 * the stream times on either side of the read.
 */
#include "platform/media_sample.h"

namespace phonora::media {

bool AudioData::SetFormat(const PcmFormat& format) {
  if (!format.IsDeliverable()) return false;
  format_ = format;
  // What the buffer held was in the old format.
  filled_ = 0;
  return true;
}

bool AudioData::SetBuffer(uint32_t size, uint8_t* buffer) {
  if (!format_.IsDeliverable() || buffer == nullptr || size < format_.FrameBytes()) return false;
  buffer_ = buffer;
  length_ = size;
  filled_ = 0;
  return true;
}

bool AudioData::GetInfo(uint32_t* length, uint8_t** data, uint32_t* filled) const {
  if (buffer_ == nullptr) return false;
  if (length != nullptr) *length = length_;
  if (data != nullptr) *data = buffer_;
  if (filled != nullptr) *filled = filled_;
  return true;
}

bool AudioSample::Update() {
  const size_t frameBytes = data_.format_.FrameBytes();
  start_ = stream_.GetTime();
  // Only whole frames are asked for: a 1000-byte buffer of 16-bit stereo (4-byte frames) asks for
  // 250, leaving any remainder bytes unused.
  const size_t got = stream_.Read(data_.buffer_, data_.length_ / frameBytes);
  data_.filled_ = static_cast<uint32_t>(got * frameBytes);
  // With no frames read, the held stretch is empty, so end equals start.
  end_ = got > 0 ? stream_.GetTime() : start_;
  return got > 0;
}

void AudioSample::GetSampleTimes(StreamTime* start, StreamTime* end, StreamTime* current) const {
  if (start != nullptr) *start = start_;
  if (end != nullptr) *end = end_;
  if (current != nullptr) *current = stream_.GetTime();
}

}  // namespace phonora::media
