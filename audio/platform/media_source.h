// Decoded audio of one media file, as interleaved signed 16-bit frames in native byte order.
// The media stream reads a file through one of these and hands the frames to the renderer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace phonora::media {

class MediaSource {
 public:
  virtual ~MediaSource() = default;

  virtual unsigned Rate() const = 0;
  virtual unsigned Channels() const = 0;
  // The exact number of frames the file holds, known before the first read.
  virtual int64_t Frames() const = 0;
  // Reads up to `frames` frames into `out` (room for frames * Channels() samples).
  // Returns how many were read; 0 at the end of the file or on a decoding error.
  virtual size_t Read(int16_t* out, size_t frames) = 0;
};

// MPEG audio (layers I-III) through libmpg123. The whole file is scanned once when it is
// opened, so that Frames() is exact even for files with a variable bit rate or no info tag.
// Null when the file is not a regular file, cannot be opened or holds no MPEG audio frame,
// and when *cancel becomes true before the scan is done (every read looks at it).
std::unique_ptr<MediaSource> OpenMpegSource(const std::string& path,
                                            const std::atomic<bool>* cancel = nullptr);

// WAV and the other sampled formats of libsndfile, MPEG excepted (that is left to the
// decoder above, whose length is exact, and which alone is kept quiet). Null when the
// file is not a regular file or libsndfile does not accept it.
std::unique_ptr<MediaSource> OpenPcmSource(const std::string& path);

}  // namespace phonora::media
