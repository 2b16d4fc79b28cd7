// Recovery from an ALSA xrun or suspend, one way for capture and playback.
#pragma once

#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>

namespace phonora {

enum class XrunRecovery {
  kResumed,   // a suspended PCM took up where it was
  kPrepared,  // prepared afresh: a capture PCM must be started again, a playback PCM
              // starts with its next writes
  kStopped,   // `stop` became true while the PCM waited to resume
  kFailed,    // not an xrun or suspend, or the PCM could not be prepared
};

// Whether `err` from a read or write is an overrun, an underrun or a suspend: the
// device lost audio (or time) but can go on.
inline bool IsXrun(int err) { return err == -EPIPE || err == -ESTRPIPE; }

// After `err` from a read or write: -EPIPE (an overrun or underrun) prepares the PCM;
// -ESTRPIPE (a suspend) waits for the resume, looking at `stop` between tries, and
// prepares the PCM where it cannot resume. *alsaError receives ALSA's error on failure.
XrunRecovery RecoverFromXrun(snd_pcm_t* pcm, int err, const std::atomic<bool>& stop,
                             int* alsaError);

}  // namespace phonora
