/*
 * Recovers a PCM after a failed read or write: any other error fails at once, a suspend is resumed
 * if it can be, and anything else is prepared afresh.
 */
#include "platform/alsa_recover.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace phonora {
namespace {

constexpr auto kResumePoll = std::chrono::milliseconds(5);

}  // namespace

XrunRecovery RecoverFromXrun(snd_pcm_t* pcm, int err, const std::atomic<bool>& stop,
                             int* alsaError) {
  *alsaError = err;
  if (!IsXrun(err)) return XrunRecovery::kFailed;
  if (err == -ESTRPIPE) {
    int rc;
    while ((rc = snd_pcm_resume(pcm)) == -EAGAIN) {
      if (stop.load(std::memory_order_acquire)) return XrunRecovery::kStopped;
      std::this_thread::sleep_for(kResumePoll);
    }
    // A resume failing with another error falls through to the prepare.
    if (rc == 0) return XrunRecovery::kResumed;
  }
  if (int rc = snd_pcm_prepare(pcm); rc < 0) {
    *alsaError = rc;
    return XrunRecovery::kFailed;
  }
  return XrunRecovery::kPrepared;
}

}  // namespace phonora
