// The media stream: picks the reader for a file, renders it on its own thread and keeps
// the played time.
#include "platform/media_stream.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>
#include <vector>

#include "platform/media_alsa_out.h"
#include "platform/media_sample.h"
#include "platform/worker_thread.h"

namespace phonora::media {
namespace {

// Pause between two looks at the device while the last frames play out.
constexpr auto kDrainPoll = std::chrono::milliseconds(25);

StreamTime FramesToTime(int64_t frames, unsigned rate) {
  return rate == 0 ? 0 : frames * kStreamTimePerSecond / rate;
}

}  // namespace

bool IsWindowsMediaName(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  const std::string extension = path.substr(dot + 1);
  static constexpr std::array<const char*, 3> kWindowsMedia = {"WMV", "ASF", "WMA"};
  return std::any_of(kWindowsMedia.begin(), kWindowsMedia.end(),
                     [&](const char* name) { return strcasecmp(extension.c_str(), name) == 0; });
}

MediaStream::MediaStream(std::string device) : device_(std::move(device)) {}

MediaStream::~MediaStream() { Stop(); }

bool MediaStream::SetFormat(const PcmFormat& format) {
  if (source_ != nullptr || !format.IsDeliverable()) return false;
  format_ = format;
  return true;
}

bool MediaStream::OpenFile(const std::string& path, bool run, const std::atomic<bool>* cancel) {
  if (source_ != nullptr || renderThread_.joinable()) return false;
  // Decoded audio goes to samples, never to the device.
  if (run && format_) return false;
  formatRefused_ = false;
  const SourceRequest request{format_ ? &*format_ : nullptr, &formatRefused_};
  auto cancelled = [cancel] {
    return cancel != nullptr && cancel->load(std::memory_order_acquire);
  };
  source_ = OpenPcmSource(path, Id3Tagged::kRefuse, request);
  // Behind an ID3v2 tag, what follows the tag decides: a sampled container's magic is
  // libsndfile's, anything else the MPEG decoder's.
  if (source_ == nullptr && !formatRefused_)
    source_ = OpenPcmSource(path, Id3Tagged::kAccept, request);
  if (source_ == nullptr && !formatRefused_ && mpegDecoder_ && !cancelled())
    source_ = OpenMpegSource(path, cancel, request);
  if (source_ == nullptr) return false;
  rate_ = source_->Rate();
  frames_ = source_->Frames();
  duration_ = FramesToTime(frames_, rate_);
  if (!run) return true;
  // The device is opened here rather than on the render thread, so that a stream that
  // cannot be played shows its end before the caller first looks at the time.
  auto output = std::make_unique<AlsaOutput>();
  if (output->Open(device_.c_str(), rate_, source_->Channels())) {
    output_ = std::move(output);
    if (StartWorkerThread(&renderThread_, [this] { Render(); })) return true;
    output_.reset();
  } else {
    outputUnavailable_ = true;
  }
  PublishPlayed(frames_);
  return true;
}

std::unique_ptr<AudioSample> MediaStream::CreateSample(AudioData& data) {
  if (!format_ || data.Format() != *format_ || data.Length() < format_->FrameBytes())
    return nullptr;
  return std::make_unique<AudioSample>(*this, data);
}

size_t MediaStream::Read(void* out, size_t frames) {
  if (!format_ || source_ == nullptr) return 0;
  const size_t got = source_->Read(out, frames);
  PublishPlayed(playedFrames_.load(std::memory_order_relaxed) + static_cast<int64_t>(got));
  return got;
}

StreamTime MediaStream::GetTime() const {
  return FramesToTime(playedFrames_.load(std::memory_order_acquire), rate_);
}

void MediaStream::Stop() {
  stop_.store(true, std::memory_order_release);
  if (renderThread_.joinable()) renderThread_.join();
}

// Time only moves forward: the device's delay can jump after an underrun.
void MediaStream::PublishPlayed(int64_t frames) {
  frames = std::clamp<int64_t>(frames, 0, frames_);
  if (frames > playedFrames_.load(std::memory_order_relaxed))
    playedFrames_.store(frames, std::memory_order_release);
}

void MediaStream::Render() {
  AlsaOutput& output = *output_;
  std::vector<int16_t> block(output.PeriodFrames() * output.Channels());
  int64_t written = 0;
  bool ok = true;
  while (ok && !stop_.load(std::memory_order_acquire)) {
    const size_t got = source_->Read(block.data(), output.PeriodFrames());
    if (got == 0) break;
    ok = output.Write(block.data(), got, stop_);
    written += static_cast<int64_t>(got);
    PublishPlayed(written - output.Delay());
  }
  if (ok) {
    output.StartIfPrepared();
    for (int64_t delay; !stop_.load(std::memory_order_acquire) && (delay = output.Delay()) > 0;) {
      PublishPlayed(written - delay);
      std::this_thread::sleep_for(kDrainPoll);
    }
  }
  if (output.Failed()) playbackFailed_.store(true, std::memory_order_release);
  output.Close();
  // Stopped: the time stays where playback was. Otherwise the file is over, whether it
  // played to its end, ended early or could not be written: report the end.
  if (!stop_.load(std::memory_order_acquire)) PublishPlayed(frames_);
}

}  // namespace phonora::media
