// CAudioRecorder, device side: enumeration, device selection, format probe and choice.
#include <cstring>

#include "recorder/audio_recorder.h"
#include "recorder/capture_device_table.h"
#include "recorder/probe_formats.h"
#include "wave/riff_wave_file.h"

using namespace phonora;

int CAudioRecorder::EnumerateCaptureDevices() {
  g_captureDeviceCount = 0;
  phonora::EnumerateCaptureDevices(EnumCaptureDeviceProc, nullptr);
  return g_captureDeviceCount;
}

// A null name is rejected first, with E_INVALIDARG. While m_pCaptureBuffer is set, under
// m_drainMutex, a recording still uses the current device, so the call fails with E_INVALID_CALL
// and the device is not replaced. Otherwise the old device is released before
// CaptureDevice::Create runs.
HRESULT CAudioRecorder::OpenCaptureDevice(const char* deviceName) {
  if (!deviceName) return E_INVALIDARG;
  {
    // The capture buffer of a recording that was not stopped is still in use.
    std::lock_guard<std::mutex> lock(m_drainMutex);
    if (m_pCaptureBuffer) return E_INVALID_CALL;
  }
  m_pCapture.reset();
  return CaptureDevice::Create(deviceName, &m_pCapture);
}

// Each of the PN_PROBE_FORMAT_COUNT probe formats is tried by creating a one-second capture
// buffer, nAvgBytesPerSec bytes long, which is released again at the end of each pass. Formats
// that succeed are appended in probe order. Without an open device the list stays empty and the
// result is still S_OK.
HRESULT CAudioRecorder::ProbeCaptureFormats() {
  m_nFormatCount = 0;
  if (!m_pCapture) return S_OK;
  WAVEFORMATEX format = {};
  // FormatIndexToWaveFormat leaves wFormatTag untouched, so the PCM tag is set once here for every
  // probe.
  format.wFormatTag = WAVE_FORMAT_PCM;
  for (int number = 0; number < PN_PROBE_FORMAT_COUNT; ++number) {
    FormatIndexToWaveFormat(number, &format);
    std::unique_ptr<CaptureBuffer> oneSecond;
    if (Succeeded(m_pCapture->CreateCaptureBuffer(format, format.nAvgBytesPerSec, &oneSecond)))
      m_aFormats[m_nFormatCount++] = format;
  }
  return S_OK;
}

// The result is 1 whenever there is nothing to copy, even for a null destination. The result is 0
// only when formats exist and formats is null. Exactly m_nFormatCount records are written.
int CAudioRecorder::CopyWorkingFormats(WAVEFORMATEX* formats) const {
  if (m_nFormatCount > 0) {
    if (!formats) return 0;
    std::memcpy(formats, m_aFormats,
                sizeof(WAVEFORMATEX) * static_cast<std::size_t>(m_nFormatCount));
  }
  return 1;
}

long CAudioRecorder::SetCaptureFormat(const WAVEFORMATEX* format) {
  // A null format keeps the earlier selection. The format is not checked against the probed list.
  if (format) m_wfxSelected = *format;
  return 0;
}
