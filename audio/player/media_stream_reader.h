// One media file opened on one thread: builds the media stream with the decoders the
// file's name allows and reports its duration and current time. In play mode the stream
// starts playing the file at once. In decode mode it delivers the audio in a PCM format
// that the caller gives, without a device or clock, into one second of buffer that the
// reader owns, through a sample: GetAudioBuffer shows the buffer, UpdateSample fills it
// with the next second, QuerySampleTimes tells where that lies in the stream.
//
// Contract: one thread creates, opens, uses and destroys a reader.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "phonora.h"
#include "platform/media_sample.h"
#include "platform/media_stream.h"

class CMediaStreamReader {
 public:
  // OpenStream flags.
  static constexpr uint32_t kOpenRun = 1;     // open the file and start playing it
  static constexpr uint32_t kOpenDecode = 8;  // decode into memory; outranks kOpenRun

  explicit CMediaStreamReader(std::string fileName);
  virtual ~CMediaStreamReader();  // stops and releases the stream, then the rest
  CMediaStreamReader(const CMediaStreamReader&) = delete;
  CMediaStreamReader& operator=(const CMediaStreamReader&) = delete;

  // 1 when the stream was built, 0 when it could not be or the reader already has one
  // (a reader is opened once). A file that is missing or that
  // no decoder reads does not make this fail: the stream then has no file and its
  // duration stays 0. Decode mode takes `format` (PCM, 8-bit unsigned or 16-bit signed,
  // mono or stereo, its block align and byte rate consistent) and fails for a null or
  // other format, and for a file whose decoder cannot deliver it: libsndfile delivers the
  // file's own rate and channel count only, libmpg123 converts rate and channel count.
  // `cancel`, when given, can end the opening of a large file early (a stop).
  int OpenStream(uint32_t flags, const WAVEFORMATEX* format = nullptr,
                 const std::atomic<bool>* cancel = nullptr);
  // The stream's current time in 100-ns units, or -1 without a stream.
  phonora::media::StreamTime GetStreamTime() const;
  // Run mode: the file was opened but the output device could not be.
  bool OutputUnavailable() const { return m_pStream && m_pStream->OutputUnavailable(); }
  // Run mode: the output device failed during playback.
  bool PlaybackFailed() const { return m_pStream && m_pStream->PlaybackFailed(); }
  // The file's duration in 100-ns units; 0 until OpenStream has read it.
  phonora::media::StreamTime Duration() const { return m_duration; }

  // Decode mode. The buffer, its length and the bytes of it that hold audio: 1, or 0
  // without a decoding stream and its buffer.
  virtual int GetAudioBuffer(uint8_t** data, uint32_t* length, uint32_t* filled);
  // Decode mode. The stream times (100-ns units) of the sample's first frame and of the
  // frame after its last, and the stream's current time: 1; all three 0 and 1 when there
  // is no sample.
  virtual int QuerySampleTimes(phonora::media::StreamTime* start, phonora::media::StreamTime* end,
                               phonora::media::StreamTime* current);
  // Decode mode. Replaces the buffer's content with the next decoded audio: 1 when any
  // came, 0 at the end of the file or without a sample.
  int UpdateSample();

 private:
  int OpenDecoding(phonora::media::MediaStream& stream, const WAVEFORMATEX* format,
                   const std::atomic<bool>* cancel);

  std::string m_fileName;
  std::unique_ptr<phonora::media::MediaStream> m_pStream;
  phonora::media::MediaStream* m_pAudioStream = nullptr;  // decode mode: the stream itself
  std::unique_ptr<phonora::media::AudioSample> m_pSample;
  std::unique_ptr<phonora::media::AudioData> m_pAudioData;
  uint32_t m_dwBufferSize = 0;
  std::unique_ptr<uint8_t[]> m_pBuffer;
  phonora::media::StreamTime m_duration = 0;
};
