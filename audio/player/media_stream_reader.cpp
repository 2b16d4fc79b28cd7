#include "player/media_stream_reader.h"

#include <new>
#include <optional>
#include <utility>

namespace {

using phonora::media::PcmFormat;

// The PCM formats a reader decodes to: whole bytes per sample, consistent sizes.
std::optional<PcmFormat> DecodeFormat(const WAVEFORMATEX* format) {
  if (format == nullptr || format->wFormatTag != WAVE_FORMAT_PCM) return std::nullopt;
  const PcmFormat pcm{format->nSamplesPerSec, format->nChannels, format->wBitsPerSample};
  if (!pcm.IsDeliverable() || format->nBlockAlign != pcm.FrameBytes() ||
      format->nAvgBytesPerSec != uint64_t{pcm.rate} * pcm.FrameBytes())
    return std::nullopt;
  return pcm;
}

}  // namespace

CMediaStreamReader::CMediaStreamReader(std::string fileName) : m_fileName(std::move(fileName)) {}

CMediaStreamReader::~CMediaStreamReader() {
  if (m_pStream != nullptr) m_pStream->Stop();
  // The sample refers to the stream and the data, the data to the buffer.
  m_pSample.reset();
  m_pAudioData.reset();
  m_pBuffer.reset();
  m_pAudioStream = nullptr;
  m_pStream.reset();
}

int CMediaStreamReader::OpenStream(uint32_t flags, const WAVEFORMATEX* format,
                                   const std::atomic<bool>* cancel) {
  // A reader is opened once: its sample belongs to the stream it has.
  if (m_pStream != nullptr) return 0;
  auto stream = std::make_unique<phonora::media::MediaStream>();
  // Windows Media files never go to the MPEG decoder; every other name may.
  if (!phonora::media::IsWindowsMediaName(m_fileName)) stream->AddMpegDecoder();
  if ((flags & kOpenDecode) != 0) {
    if (OpenDecoding(*stream, format, cancel) == 0) return 0;
  } else if ((flags & kOpenRun) != 0) {
    // Without the run flag the stream is built but no file is opened. Whether the file
    // could be opened is not a failure of the stream: it shows as a duration of 0.
    stream->OpenFile(m_fileName, true, cancel);
  }
  m_pStream = std::move(stream);
  m_duration = m_pStream->GetDuration();
  return 1;
}

int CMediaStreamReader::OpenDecoding(phonora::media::MediaStream& stream,
                                     const WAVEFORMATEX* format, const std::atomic<bool>* cancel) {
  const std::optional<PcmFormat> pcm = DecodeFormat(format);
  if (!pcm || !stream.SetFormat(*pcm)) return 0;
  // No clock: nothing plays, the audio is decoded as the sample asks for it. A file that
  // no decoder reads leaves the stream without a file, as in play mode; one whose decoder
  // cannot deliver the format is refused.
  if (!stream.OpenFile(m_fileName, false, cancel) && stream.FormatRefused()) return 0;

  auto data = std::make_unique<phonora::media::AudioData>();
  data->SetFormat(*pcm);
  // One second of audio.
  const uint32_t size = format->nAvgBytesPerSec;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
  if (buffer && data->SetBuffer(size, buffer.get())) {
    m_pSample = stream.CreateSample(*data);
    m_dwBufferSize = size;
    m_pBuffer = std::move(buffer);
  }
  m_pAudioData = std::move(data);
  m_pAudioStream = &stream;
  return 1;
}

phonora::media::StreamTime CMediaStreamReader::GetStreamTime() const {
  return m_pStream != nullptr ? m_pStream->GetTime() : -1;
}

int CMediaStreamReader::GetAudioBuffer(uint8_t** data, uint32_t* length, uint32_t* filled) {
  if (m_pAudioStream == nullptr || m_pAudioData == nullptr) return 0;
  return m_pAudioData->GetInfo(length, data, filled) ? 1 : 0;
}

int CMediaStreamReader::QuerySampleTimes(phonora::media::StreamTime* start,
                                         phonora::media::StreamTime* end,
                                         phonora::media::StreamTime* current) {
  if (start != nullptr) *start = 0;
  if (end != nullptr) *end = 0;
  if (current != nullptr) *current = 0;
  if (m_pSample != nullptr) m_pSample->GetSampleTimes(start, end, current);
  return 1;
}

int CMediaStreamReader::UpdateSample() {
  return m_pSample != nullptr && m_pSample->Update() ? 1 : 0;
}
