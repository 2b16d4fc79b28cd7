// One media file opened for playback on the play thread: builds the media stream with the
// decoders the file's name allows, starts it, and reports its duration and current time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/media_stream.h"

class CMediaStreamReader {
 public:
  // OpenStream flags.
  static constexpr uint32_t kOpenRun = 1;     // open the file and start playing it
  static constexpr uint32_t kOpenDecode = 8;  // decode into memory (not supported)

  explicit CMediaStreamReader(std::string fileName);
  virtual ~CMediaStreamReader();  // stops and releases the stream
  CMediaStreamReader(const CMediaStreamReader&) = delete;
  CMediaStreamReader& operator=(const CMediaStreamReader&) = delete;

  // 1 when the stream was built, 0 when it could not be (decode mode is not built: 0).
  // A file that is missing or unreadable does not make this fail: the stream then has
  // no file and its duration stays 0.
  // `cancel`, when given, can end the opening of a large file early (a stop).
  int OpenStream(uint32_t flags, const std::atomic<bool>* cancel = nullptr);
  // The stream's current time in 100-ns units, or -1 without a stream.
  phonora::media::StreamTime GetStreamTime() const;
  // The file's duration in 100-ns units; 0 until OpenStream has read it.
  phonora::media::StreamTime Duration() const { return m_duration; }

 private:
  std::string m_fileName;
  std::unique_ptr<phonora::media::MediaStream> m_pStream;
  phonora::media::StreamTime m_duration = 0;
};
