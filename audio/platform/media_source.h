// Decoded audio of one media file, as interleaved PCM frames in native byte order: signed
// 16-bit samples, or unsigned 8-bit ones where a caller asks for them. The media stream
// reads a file through one of these and hands the frames to the renderer or to a sample.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace phonora::media {

// A PCM format a decoder is asked to deliver.
struct PcmFormat {
  unsigned rate = 0;
  unsigned channels = 0;
  unsigned bits = 16;  // 16: signed; 8: unsigned

  size_t FrameBytes() const { return channels * (bits / 8); }
  // The formats a decoder here can deliver at all: mono or stereo, 8 or 16 bits.
  bool IsDeliverable() const {
    return rate > 0 && (channels == 1 || channels == 2) && (bits == 8 || bits == 16);
  }
  bool operator==(const PcmFormat&) const = default;
};

class MediaSource {
 public:
  virtual ~MediaSource() = default;

  virtual unsigned Rate() const = 0;
  virtual unsigned Channels() const = 0;
  virtual unsigned Bits() const = 0;
  // The exact number of frames the file holds, known before the first read.
  virtual int64_t Frames() const = 0;
  // Reads up to `frames` frames into `out` (room for frames * Channels() * Bits() / 8
  // bytes). Returns how many were read; 0 at the end of the file or on a decoding error.
  virtual size_t Read(void* out, size_t frames) = 0;
};

// What to open a file for. `want`: the PCM format to deliver; null for 16-bit at the file's
// own rate and channel count. `refused`, when given, is set when the file is one the
// decoder reads but it cannot deliver `want` (the open then fails).
struct SourceRequest {
  const PcmFormat* want = nullptr;
  bool* refused = nullptr;
};

// MPEG audio (layers I-III) through libmpg123, which converts rate and channel count
// where asked to. The whole file is scanned when it is opened, so that Frames() is
// exact even for files with a variable bit rate or no info tag. A file whose parts
// differ in rate or channel count (joined files) is delivered whole in one format: the
// one asked for, else the first part's, the later parts converted to it. Null when the file is not
// a regular file, cannot be opened or holds no MPEG audio frame, and when *cancel becomes
// true before the scan is done (every read looks at it).
std::unique_ptr<MediaSource> OpenMpegSource(const std::string& path,
                                            const std::atomic<bool>* cancel = nullptr,
                                            SourceRequest request = {});

// WAV, FLAC and the other sampled formats of libsndfile, MPEG excepted (that is left to
// the decoder above, whose length is exact, and which alone is kept quiet). It delivers
// the file's own rate and channel count only; floating-point samples are scaled to the
// full 16-bit range. A file that starts with an ID3v2 tag is refused unless `id3` is
// kAccept, and then taken only when what follows its tags is the magic of a container
// libsndfile reads ("RIFF", "fLaC", "FORM", "OggS", ...): the samples of such a file
// often look like MPEG frames, so a frame search cannot decide. libsndfile is handed the
// stream after the tags (every tag, footers counted). Null when the file is not a
// regular file or libsndfile does not accept it.
enum class Id3Tagged { kRefuse, kAccept };
std::unique_ptr<MediaSource> OpenPcmSource(const std::string& path,
                                           Id3Tagged id3 = Id3Tagged::kRefuse,
                                           SourceRequest request = {});

}  // namespace phonora::media
