#include "player/media_stream_reader.h"

#include <utility>

CMediaStreamReader::CMediaStreamReader(std::string fileName) : m_fileName(std::move(fileName)) {}

CMediaStreamReader::~CMediaStreamReader() {
  if (m_pStream != nullptr) m_pStream->Stop();
  m_pStream.reset();
}

int CMediaStreamReader::OpenStream(uint32_t flags, const std::atomic<bool>* cancel) {
  if ((flags & kOpenDecode) != 0) return 0;
  auto stream = std::make_unique<phonora::media::MediaStream>();
  // Windows Media files never go to the MPEG decoder; every other name may.
  if (!phonora::media::IsWindowsMediaName(m_fileName)) stream->AddMpegDecoder();
  // Without the run flag the stream is built but no file is opened. Whether the file
  // could be opened is not a failure of the stream: it shows as a duration of 0.
  if ((flags & kOpenRun) != 0) stream->OpenFile(m_fileName, true, cancel);
  m_pStream = std::move(stream);
  m_duration = m_pStream->GetDuration();
  return 1;
}

phonora::media::StreamTime CMediaStreamReader::GetStreamTime() const {
  return m_pStream != nullptr ? m_pStream->GetTime() : -1;
}
