// Public interface of libPhonora: capture-device listing, WAV recording and media playback.
//
// The host loads libPhonora.so and calls the thirteen PN_ functions below, which are
// exported under their C++ (type-decorated) names. Call them from one thread at a time;
// progress callbacks run on the library's own worker threads. Call PN_UnInit before
// unloading the library: unloading destroys nothing. Once a stop has left a write held
// in the kernel behind (see PN_StopRecord), the library keeps itself loaded until the
// process ends: dlclose then leaves it in memory, so that the thread of that write can
// still finish the file.
//
// Results written as HRESULT are 32-bit COM-style codes: 0 is success and failures are
// negative, also when they come back through a 64-bit `long`. Besides the common codes
// E_FAIL (0x80004005), E_INVALIDARG (0x80070057) and E_OUTOFMEMORY (0x8007000E), the
// capture reports the PN_E_ codes below.
#pragma once

#include <cstddef>
#include <cstdint>

#define PN_EXPORT __attribute__((visibility("default")))

// One PCM format record, 18 bytes, packed: recording formats cross the exports as
// consecutive records without gaps.
#pragma pack(push, 1)
struct WAVEFORMATEX {
  std::uint16_t wFormatTag;  // 1: PCM, the only tag a recording accepts
  std::uint16_t nChannels;
  std::uint32_t nSamplesPerSec;
  std::uint32_t nAvgBytesPerSec;  // nSamplesPerSec * nBlockAlign
  std::uint16_t nBlockAlign;      // bytes per frame: wBitsPerSample / 8 * nChannels
  std::uint16_t wBitsPerSample;   // 8 (unsigned samples) or 16 (signed little-endian)
  std::uint16_t cbSize;           // extra bytes after the record; 0 for PCM
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(offsetof(WAVEFORMATEX, nChannels) == 2);
static_assert(offsetof(WAVEFORMATEX, nSamplesPerSec) == 4);
static_assert(offsetof(WAVEFORMATEX, nAvgBytesPerSec) == 8);
static_assert(offsetof(WAVEFORMATEX, nBlockAlign) == 12);
static_assert(offsetof(WAVEFORMATEX, wBitsPerSample) == 14);
static_assert(offsetof(WAVEFORMATEX, cbSize) == 16);

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

inline constexpr std::int32_t PN_E_NO_DEVICE = static_cast<std::int32_t>(0x80040201);
inline constexpr std::int32_t PN_E_DEVICE_BUSY = static_cast<std::int32_t>(0x80040202);
// The device does not take the format exactly (no conversion is ever made).
inline constexpr std::int32_t PN_E_BAD_FORMAT = static_cast<std::int32_t>(0x80040203);
// Not now: for instance a device change while a recording is not stopped.
inline constexpr std::int32_t PN_E_INVALID_CALL = static_cast<std::int32_t>(0x80040204);
// The device failed while capturing, or the output device while playing.
inline constexpr std::int32_t PN_E_DEVICE_FAILED = static_cast<std::int32_t>(0x80040205);
// The WAV file could not be written (for instance the disk is full).
inline constexpr std::int32_t PN_E_WRITE_FAILED = static_cast<std::int32_t>(0x80040206);
// The WAV file reached the largest size its 32-bit RIFF sizes can state (4 GiB, about
// 6.8 h of 44.1 kHz 16-bit stereo).
inline constexpr std::int32_t PN_E_FILE_TOO_LARGE = static_cast<std::int32_t>(0x80040207);
// Not a failure that ends the recording: audio was lost. Either whole blocks of about
// 1/8 s were dropped because the disk or the callback held the writing up for longer
// than the memory between capture and disk holds (60 s of audio or 64 MiB, whichever is
// less), or the device lost audio itself (an ALSA overrun or suspend, for instance
// while the whole process was held up): the file then goes on after a gap. The
// recording goes on; the file holds what was kept. Also the value of a stop's last
// call when audio had not reached the disk by the stop's bound.
inline constexpr std::int32_t PN_E_AUDIO_DROPPED = static_cast<std::int32_t>(0x80040208);

// Playback: the output device (ALSA's "default") could not be opened, so the file was
// not played. Comes to the play callback as (0, PN_E_NO_OUTPUT_DEVICE) just before the
// final (0, 100).
inline constexpr std::int32_t PN_E_NO_OUTPUT_DEVICE = static_cast<std::int32_t>(0x80040209);

// Longest device description, with its terminator.
inline constexpr std::size_t PN_DEVICE_DESCRIPTION_SIZE = 260;
// Most capture devices listed; later ones are left out.
inline constexpr int PN_MAX_CAPTURE_DEVICES = 20;
// Number of probe formats (8000, 11025, 22050, 44100 Hz; 8/16-bit; mono/stereo).
inline constexpr int PN_PROBE_FORMAT_COUNT = 16;

// Progress callback: from the capture thread after every drain as (milliseconds
// recorded, 1), about eight times a second, whatever the disk does (a slow disk or a
// write held in the kernel delays no call); from the play thread as (position ms, percent) about
// four times a second and last as (0, 100). Its result is ignored. It must not block
// for long and must not wait for the thread that stops the recording or playback.
//
// The milliseconds recorded count the audio kept for the WAV file: on disk, or waiting
// in memory while the disk is slow or holds a write. A recording never waits for the
// callback, nor for the disk (no call and no clock waits on a write): while either
// holds it up, the audio waits in memory (up to 60 s of it, or 64 MiB, whichever is
// less), and the file catches up afterwards.
// Past that, whole blocks of about 1/8 s are dropped, and the next call brings
// (milliseconds, PN_E_AUDIO_DROPPED) in place of 1; so does the call after the device
// lost audio (an overrun). The recording goes on, and later calls bring 1 again.
//
// A recording that fails after PN_Record returned 1 ends by itself: the WAV file is
// finished with every frame that reached the disk (its header says exactly that), the
// device is released, and one last call brings (milliseconds recorded, failure) with a
// negative failure: PN_E_DEVICE_FAILED, PN_E_WRITE_FAILED (for instance a full disk),
// PN_E_FILE_TOO_LARGE (the 4 GiB a WAV header can state) or E_FAIL. No call follows it.
// After PN_StopRecord no progress call comes, only such a last call when there is
// something no call has reported yet: the recording's failure, or else
// (milliseconds, PN_E_AUDIO_DROPPED) for audio lost since the last call or not on disk
// by the stop's bound. A stop from the host's thread gets it before PN_StopRecord
// returns; a stop from the callback gets it right after the callback returns. A
// recording that neither fails nor loses audio never sees anything but 1.
//
// From inside the callback the host may call PN_StopRecord or PN_StopPlay: the call
// asks the library's thread to end and returns without waiting for it (the thread ends
// when the callback returns). In a recording's last call PN_StopRecord does nothing:
// the recording is ending already. PN_UnInit and PN_Init called from the callback are
// refused: they do nothing (PN_Init returns 0), because they would wait for the thread
// that runs the callback, or free the recorder under the stop that makes the call; call
// PN_UnInit from the host's thread. This holds for every callback, also one that runs on
// the host's own thread (a last call made inside PN_StopRecord when no capture thread
// runs any more). No other export may be called from the callback.
typedef int (*AudioProgressProc)(unsigned int milliseconds, long value);

// Creates the player and the recorder, destroying earlier ones first (a running
// recording or playback is stopped and its file finished). 1, or 0 when the recorder
// could not be created or when called from a callback (refused: nothing changes).
PN_EXPORT int PN_Init();
// Stops and destroys the recorder and the player. Called from a record or play
// callback, PN_UnInit is refused and does nothing.
PN_EXPORT void PN_UnInit();

// Lists the capture devices (ALSA PCMs with a hint that can capture; "default" is left
// out) into the library's table and returns their number, 0 to 20. 0 before PN_Init.
PN_EXPORT int PN_GetDeviceNum();
// Copies the descriptions of the listed devices: deviceList is an array of one caller
// buffer per listed device, each at least PN_DEVICE_DESCRIPTION_SIZE (260) bytes;
// description i (terminated, at most 259 characters, cut before a UTF-8 character that
// would not fit, every control byte such as a line break, CR or TAB turned into a blank)
// goes to deviceList[i]; a null element ends the
// copy. Returns 1, or 0 before PN_Init
// or when deviceList or deviceList[0] is null.
PN_EXPORT int PN_GetDeviceList(char** deviceList);
// Opens device number `device` (0 to PN_GetDeviceNum() - 1) for recording: 0, or a
// negative HRESULT when the number is not in the table or the device cannot be opened.
// 0 before PN_Init.
PN_EXPORT long PN_SelectDevice(int device);
// Tries the sixteen probe formats on the selected device with exact hardware
// parameters (no conversion, no resampling) and returns how many work, 0 to 16 (0 when
// no device is selected). The argument is ignored.
PN_EXPORT int PN_GetAudioSettingNum(int ignored);
// Copies the formats found by the last probe, in probe order (rate, then 8-bit mono,
// 16-bit mono, 8-bit stereo, 16-bit stereo), into formats: room for
// PN_GetAudioSettingNum() records, at most 16. Returns 1; 0 before PN_Init.
PN_EXPORT int PN_GetAudioSettingList(int ignored, WAVEFORMATEX* formats);
// Makes *format (all 18 bytes) the recording format. Returns 0.
PN_EXPORT long PN_SelectAudioSetting(WAVEFORMATEX* format);

// Starts recording into a new WAV file at path (an existing file is replaced). The
// header is written whole, with valid sizes, in the file's first write, and brought up
// to date with every write of samples (about twice a second), so the file of a process
// that is killed at any moment opens in every reader and reads to within about a second
// of what reached the disk. Result:
// 1 started; 0 when a recording runs, the file cannot be created, or before PN_Init;
// a negative HRESULT when no device or no usable PCM format is selected, or the
// capture cannot be set up, started or given its thread. A start that fails leaves the
// ALSA capture PCM closed.
PN_EXPORT int PN_Record(const char* path, AudioProgressProc progress);
// Stops the recording, closes the ALSA capture PCM (the device and the format stay
// selected for the next PN_Record), writes everything captured up to the stop (whole frames) and
// finishes the WAV file. `PN_StopRecord` returns within 10 s (plus the time the
// callback takes): the disk gets 5 s to take what is still in memory; what is not on
// disk then is dropped and reported lost by the last call (see AudioProgressProc)
// before it returns, and the file is left a valid WAV of what reached it. A write that
// is blocked in the kernel (a hung mount) past the bound finishes or fails on its own
// thread later, and then finishes the file; PN_UnInit does not wait for that thread,
// and the library stays loaded for it (see the top of this file). A recording that
// already ended on a failure has nothing left to do. From the callback it finishes the
// file in the callback and returns without waiting for the capture thread.
PN_EXPORT void PN_StopRecord(const char* ignored);
// Milliseconds recorded by the running or the last recording: bytes x 1000 / bytes per
// second, truncated. During the recording, the audio kept for the file (on disk or
// waiting in memory), the last callback's value or more; it goes on while the disk
// holds a write. After PN_StopRecord, exactly what the finished file holds. After a
// stop that gave up on a write held in the kernel: what the file holds once that write
// goes through (the writer then drops the rest and finishes the file); should the
// write fail instead, the file ends shorter, as its header says.
PN_EXPORT long PN_GetAudioTime(const char* ignored);

// Plays a media file on the library's play thread, on the output device (ALSA's
// "default"): 1 started, 0 when an earlier playback still runs or the player cannot be
// created. It plays MPEG audio (libmpg123) and the sampled formats of libsndfile (WAV of
// 16-bit, 8-bit or float samples, FLAC, ...), also behind ID3v2 tags (what follows the
// tags decides); an MPEG file whose parts differ in rate or channel count (joined files)
// plays whole, every part at its own speed (converted to the first part's format), with
// time and percent over the whole file. Only regular files are played. A file that
// cannot be opened or decoded (missing, unreadable, a FIFO, a device, a folder, no
// audio the decoders know) still gives 1, and its playback ends at once: the callback's
// only call is the final (0, 100). When the output device cannot be opened, PN_PlayFile
// still returns 1 (the device is opened on the play thread), and the callback gets
// (0, PN_E_NO_OUTPUT_DEVICE) and then the final (0, 100). When the output device fails
// during playback, the playback ends and the callback gets (0, PN_E_DEVICE_FAILED) and
// then the final (0, 100).
PN_EXPORT int PN_PlayFile(const char* path, AudioProgressProc progress);
// Stops playback, waits for the play thread and destroys the player. From the
// callback it returns at once; the player is destroyed by the next export. The callback
// and the host may call it at the same time: the host's call returns once the playback
// is over. A read of the file that is blocked in the kernel (a file on a hung network
// mount) cannot be interrupted: it holds PN_StopPlay until it returns.
PN_EXPORT void PN_StopPlay(const char* ignored);
