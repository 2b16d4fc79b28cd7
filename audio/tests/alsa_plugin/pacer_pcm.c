/*
 * A virtual ALSA PCM for the tests: an ioplug module that runs at the pace of the
 * monotonic clock, so capture and playback behave like a sound card without one.
 *
 *   pcm_type.pacer { lib "/path/libasound_module_pcm_pacer.so" }
 *   pcm.mic {
 *     type pacer
 *     formats [ "S16_LE" ]      # accepted sample formats (default U8 and S16_LE)
 *     rates [ 44100 ]           # accepted rates (default 8000 11025 22050 44100 48000)
 *     channels [ 1 2 ]          # accepted channel counts (default 1 and 2)
 *     source "/path/data.bin"   # capture: bytes delivered in a loop (default silence:
 *                               # 0x80 for unsigned 8-bit samples, 0 for signed ones)
 *     sink "/path/out.bin"      # playback: bytes written are appended here (optional)
 *     fail_after 4096           # EIO once this many frames moved since open (0: never)
 *     speed 4                   # the clock runs this many times faster than real time
 *     exclusive "/path/lock"    # one open at a time, like a hardware device (else EBUSY)
 *     hold_at 8000 hold_ms 3000 # once this many frames moved since open, the clock jumps
 *                               # on by this long, as if the reader had been held
 *   }
 *
 * The poll descriptor is a periodic timerfd ticking once per period; the hardware
 * pointer is derived from the monotonic time since start. A capture that falls more
 * than one buffer behind reports an overrun; a playback that starves holds at what was
 * written, and ALSA reports the underrun once the whole buffer has played.
 *
 * The captured stream follows the clock, as a microphone's signal does: after an
 * overrun the capture restarts at the position the clock has reached since the first
 * start, so what the reader missed is a gap in the data that a content check sees.
 */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#define MAX_LIST 16

typedef struct {
  snd_pcm_ioplug_t io;
  int timer_fd;
  unsigned speed;
  unsigned long long fail_after; /* frames; 0 = never */
  unsigned char* source;
  size_t source_len;
  int sink_fd;
  int lock_fd; /* holds the exclusive lock while open; -1 without one */
  /* Clock: frames(now) = base_frames + (now - base_ns) * rate * speed / 1e9. */
  uint64_t base_ns;
  uint64_t base_frames;
  uint64_t transferred;       /* frames moved by transfer() since prepare */
  uint64_t lifetime_frames;   /* frames moved since open: what fail_after counts */
  uint64_t stream_bytes;      /* capture: position in the looped source */
  uint64_t origin_ns;         /* capture: when the first start was; 0 before it */
  unsigned long long hold_at; /* frames since open that trigger the hold; 0 = never */
  uint64_t hold_ns;           /* how long the simulated hold lasts */
  unsigned char silence;      /* the format's silent byte, for a capture without source */
  int running;
} pacer_t;

static uint64_t now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

static unsigned frame_bytes(const snd_pcm_ioplug_t* io) {
  return (unsigned)(snd_pcm_format_physical_width(io->format) / 8) * io->channels;
}

static uint64_t clock_frames(const pacer_t* p) {
  if (!p->running) return p->base_frames;
  uint64_t ns = now_ns() - p->base_ns;
  unsigned __int128 f = (unsigned __int128)ns * p->io.rate * p->speed / 1000000000u;
  return p->base_frames + (uint64_t)f;
}

/* Frames the device has produced (capture) or consumed (playback) since start. */
static int64_t device_frames(pacer_t* p) {
  uint64_t frames = clock_frames(p);
  if (p->io.stream == SND_PCM_STREAM_PLAYBACK && frames > p->transferred) {
    /* Starved: hold at what was written and restart the clock from here. */
    p->base_frames = p->transferred;
    p->base_ns = now_ns();
    frames = p->transferred;
  }
  return (int64_t)frames;
}

static int arm_timer(pacer_t* p, int on) {
  struct itimerspec its;
  memset(&its, 0, sizeof its);
  if (on) {
    uint64_t ns = (uint64_t)p->io.period_size * 1000000000ull / ((uint64_t)p->io.rate * p->speed);
    if (ns == 0) ns = 1;
    its.it_interval.tv_sec = (time_t)(ns / 1000000000ull);
    its.it_interval.tv_nsec = (long)(ns % 1000000000ull);
    its.it_value = its.it_interval;
  }
  return timerfd_settime(p->timer_fd, 0, &its, NULL) < 0 ? -errno : 0;
}

/* Frames the device's clock has run through since the first start. */
static uint64_t frames_since_origin(const pacer_t* p, uint64_t now) {
  unsigned __int128 f =
      (unsigned __int128)(now - p->origin_ns) * p->io.rate * p->speed / 1000000000u;
  return (uint64_t)f;
}

static int pacer_start(snd_pcm_ioplug_t* io) {
  pacer_t* p = io->private_data;
  p->base_ns = now_ns();
  p->base_frames = 0;
  p->running = 1;
  if (io->stream == SND_PCM_STREAM_CAPTURE) {
    if (!p->origin_ns) p->origin_ns = p->base_ns;
    p->stream_bytes = frames_since_origin(p, p->base_ns) * frame_bytes(io);
  }
  return 0;
}

/* The simulated hold: the clock (and the stream with it) moves on while nobody reads. */
static void maybe_hold(pacer_t* p) {
  if (!p->hold_at || p->lifetime_frames < p->hold_at) return;
  p->hold_at = 0;
  p->base_ns -= p->hold_ns;
  p->origin_ns -= p->hold_ns;
}

static int pacer_stop(snd_pcm_ioplug_t* io) {
  pacer_t* p = io->private_data;
  p->running = 0;
  return 0;
}

/* The wrap point of ALSA's hardware pointer: the largest power-of-two multiple of the
 * buffer size that alsa-lib itself would choose. */
static uint64_t pointer_boundary(const snd_pcm_ioplug_t* io) {
  uint64_t boundary = io->buffer_size;
  while (boundary * 2 <= (uint64_t)LONG_MAX - io->buffer_size) boundary *= 2;
  return boundary;
}

/* The pointer wraps at the boundary, not at the buffer size: a caller that sleeps for a
 * whole buffer would otherwise see no progress at all and wait for ever. */
static snd_pcm_sframes_t pacer_pointer(snd_pcm_ioplug_t* io) {
  pacer_t* p = io->private_data;
  int64_t frames = device_frames(p);
  if (io->stream == SND_PCM_STREAM_CAPTURE && (uint64_t)frames - p->transferred > io->buffer_size)
    return -EPIPE;
  return (snd_pcm_sframes_t)((uint64_t)frames % pointer_boundary(io));
}

static snd_pcm_sframes_t pacer_transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                                        snd_pcm_uframes_t offset, snd_pcm_uframes_t size) {
  pacer_t* p = io->private_data;
  if (p->fail_after) {
    if (p->lifetime_frames >= p->fail_after) return -EIO;
    if (p->lifetime_frames + size > p->fail_after)
      size = (snd_pcm_uframes_t)(p->fail_after - p->lifetime_frames);
  }
  unsigned fb = frame_bytes(io);
  unsigned char* buf =
      (unsigned char*)areas[0].addr + areas[0].first / 8 + offset * areas[0].step / 8;
  size_t bytes = (size_t)size * fb;
  if (io->stream == SND_PCM_STREAM_CAPTURE) {
    for (size_t i = 0; i < bytes; ++i) {
      buf[i] = p->source_len ? p->source[p->stream_bytes % p->source_len] : p->silence;
      ++p->stream_bytes;
    }
  } else if (p->sink_fd >= 0) {
    size_t done = 0;
    while (done < bytes) {
      ssize_t n = write(p->sink_fd, buf + done, bytes - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -EIO;
      done += (size_t)n;
    }
  }
  p->transferred += size;
  p->lifetime_frames += size;
  if (io->stream == SND_PCM_STREAM_CAPTURE) maybe_hold(p);
  return (snd_pcm_sframes_t)size;
}

static int pacer_prepare(snd_pcm_ioplug_t* io) {
  pacer_t* p = io->private_data;
  /* Unsigned 8-bit silence is the middle of the range; 16-bit silence is 0. */
  p->silence = (unsigned char)(snd_pcm_format_silence_64(io->format) & 0xff);
  p->running = 0;
  p->base_frames = 0;
  p->transferred = 0;
  return arm_timer(p, 1);
}

static int pacer_poll_revents(snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int nfds,
                              unsigned short* revents) {
  pacer_t* p = io->private_data;
  uint64_t ticks;
  (void)nfds;
  if (pfd[0].revents & POLLIN) {
    ssize_t ignored = read(p->timer_fd, &ticks, sizeof ticks);
    (void)ignored;
  }
  *revents = 0;
  if (p->fail_after && p->lifetime_frames >= p->fail_after) {
    *revents = POLLERR;
    return 0;
  }
  int64_t frames = device_frames(p);
  if (io->stream == SND_PCM_STREAM_CAPTURE) {
    if (!p->running || (uint64_t)frames > p->transferred) *revents = POLLIN;
  } else if (p->transferred - (uint64_t)frames < io->buffer_size) {
    *revents = POLLOUT;
  }
  return 0;
}

static int pacer_close(snd_pcm_ioplug_t* io) {
  pacer_t* p = io->private_data;
  close(p->timer_fd);
  if (p->sink_fd >= 0) close(p->sink_fd);
  if (p->lock_fd >= 0) close(p->lock_fd);
  free(p->source);
  free(p);
  return 0;
}

static const snd_pcm_ioplug_callback_t pacer_callbacks = {
    .start = pacer_start,
    .stop = pacer_stop,
    .pointer = pacer_pointer,
    .transfer = pacer_transfer,
    .close = pacer_close,
    .prepare = pacer_prepare,
    .poll_revents = pacer_poll_revents,
};

/* A value of the config: a single value or a compound holding a list of them. */
static int read_list(snd_config_t* n, unsigned* out, unsigned* count, int as_format) {
  snd_config_iterator_t i, next;
  *count = 0;
  if (snd_config_get_type(n) != SND_CONFIG_TYPE_COMPOUND) {
    snd_config_t* single = n;
    const char* s;
    long v;
    if (as_format) {
      if (snd_config_get_string(single, &s) < 0) return -EINVAL;
      snd_pcm_format_t f = snd_pcm_format_value(s);
      if (f == SND_PCM_FORMAT_UNKNOWN) return -EINVAL;
      out[(*count)++] = (unsigned)f;
    } else {
      if (snd_config_get_integer(single, &v) < 0 || v <= 0) return -EINVAL;
      out[(*count)++] = (unsigned)v;
    }
    return 0;
  }
  snd_config_for_each(i, next, n) {
    snd_config_t* item = snd_config_iterator_entry(i);
    unsigned one;
    unsigned got;
    if (*count >= MAX_LIST) return -EINVAL;
    int err = read_list(item, &one, &got, as_format);
    if (err < 0) return err;
    out[(*count)++] = one;
  }
  return *count ? 0 : -EINVAL;
}

static int load_source(pacer_t* p, const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -errno;
  off_t len = lseek(fd, 0, SEEK_END);
  if (len <= 0 || (p->source = malloc((size_t)len)) == NULL) {
    close(fd);
    return -EINVAL;
  }
  size_t done = 0;
  while (done < (size_t)len) {
    ssize_t n = pread(fd, p->source + done, (size_t)len - done, (off_t)done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return -EIO;
    }
    done += (size_t)n;
  }
  close(fd);
  p->source_len = (size_t)len;
  return 0;
}

SND_PCM_PLUGIN_DEFINE_FUNC(pacer) {
  snd_config_iterator_t i, next;
  unsigned formats[MAX_LIST] = {SND_PCM_FORMAT_U8, SND_PCM_FORMAT_S16_LE}, nformats = 2;
  unsigned rates[MAX_LIST] = {8000, 11025, 22050, 44100, 48000}, nrates = 5;
  unsigned channels[MAX_LIST] = {1, 2}, nchannels = 2;
  unsigned access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
  const char* source = NULL;
  const char* sink = NULL;
  const char* lock = NULL;
  long fail_after = 0, speed = 1, hold_at = 0, hold_ms = 0;
  int err;
  (void)root;

  snd_config_for_each(i, next, conf) {
    snd_config_t* n = snd_config_iterator_entry(i);
    const char* id;
    if (snd_config_get_id(n, &id) < 0) continue;
    if (!strcmp(id, "comment") || !strcmp(id, "type") || !strcmp(id, "hint")) continue;
    if (!strcmp(id, "formats")) err = read_list(n, formats, &nformats, 1);
    else if (!strcmp(id, "rates")) err = read_list(n, rates, &nrates, 0);
    else if (!strcmp(id, "channels")) err = read_list(n, channels, &nchannels, 0);
    else if (!strcmp(id, "source")) err = snd_config_get_string(n, &source);
    else if (!strcmp(id, "sink")) err = snd_config_get_string(n, &sink);
    else if (!strcmp(id, "fail_after")) err = snd_config_get_integer(n, &fail_after);
    else if (!strcmp(id, "speed")) err = snd_config_get_integer(n, &speed);
    else if (!strcmp(id, "exclusive")) err = snd_config_get_string(n, &lock);
    else if (!strcmp(id, "hold_at")) err = snd_config_get_integer(n, &hold_at);
    else if (!strcmp(id, "hold_ms")) err = snd_config_get_integer(n, &hold_ms);
    else {
      SNDERR("pacer: unknown field %s", id);
      return -EINVAL;
    }
    if (err < 0) {
      SNDERR("pacer: bad value for %s", id);
      return -EINVAL;
    }
  }
  if (speed < 1 || fail_after < 0 || hold_at < 0 || hold_ms < 0) return -EINVAL;

  pacer_t* p = calloc(1, sizeof *p);
  if (!p) return -ENOMEM;
  p->speed = (unsigned)speed;
  p->fail_after = (unsigned long long)fail_after;
  p->hold_at = (unsigned long long)hold_at;
  p->hold_ns = (uint64_t)hold_ms * 1000000ull / (uint64_t)speed;
  p->sink_fd = -1;
  p->lock_fd = -1;
  if (lock) {
    p->lock_fd = open(lock, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (p->lock_fd < 0 || flock(p->lock_fd, LOCK_EX | LOCK_NB) < 0) {
      err = p->lock_fd < 0 ? -errno : -EBUSY;
      p->timer_fd = -1;
      goto fail;
    }
  }
  p->timer_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (p->timer_fd < 0) {
    err = -errno;
    goto fail;
  }
  if (source && stream == SND_PCM_STREAM_CAPTURE && (err = load_source(p, source)) < 0) goto fail;
  if (sink && stream == SND_PCM_STREAM_PLAYBACK) {
    p->sink_fd = open(sink, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (p->sink_fd < 0) {
      err = -errno;
      goto fail;
    }
  }

  p->io.version = SND_PCM_IOPLUG_VERSION;
  p->io.name = "Clock-paced test PCM";
  p->io.callback = &pacer_callbacks;
  p->io.private_data = p;
  p->io.poll_fd = p->timer_fd;
  p->io.poll_events = POLLIN;
  p->io.mmap_rw = 0;
  p->io.flags = SND_PCM_IOPLUG_FLAG_BOUNDARY_WA;
  if ((err = snd_pcm_ioplug_create(&p->io, name, stream, mode)) < 0) goto fail;

  if ((err = snd_pcm_ioplug_set_param_list(&p->io, SND_PCM_IOPLUG_HW_ACCESS, 1, access)) < 0 ||
      (err = snd_pcm_ioplug_set_param_list(&p->io, SND_PCM_IOPLUG_HW_FORMAT, nformats, formats)) <
          0 ||
      (err = snd_pcm_ioplug_set_param_list(&p->io, SND_PCM_IOPLUG_HW_CHANNELS, nchannels,
                                           channels)) < 0 ||
      (err = snd_pcm_ioplug_set_param_list(&p->io, SND_PCM_IOPLUG_HW_RATE, nrates, rates)) < 0 ||
      (err = snd_pcm_ioplug_set_param_minmax(&p->io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 16, 1 << 20)) <
          0 ||
      (err = snd_pcm_ioplug_set_param_minmax(&p->io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 64, 1 << 24)) <
          0 ||
      (err = snd_pcm_ioplug_set_param_minmax(&p->io, SND_PCM_IOPLUG_HW_PERIODS, 2, 1024)) < 0) {
    snd_pcm_ioplug_delete(&p->io); /* runs pacer_close, which frees p */
    return err;
  }
  *pcmp = p->io.pcm;
  return 0;

fail:
  if (p->timer_fd >= 0) close(p->timer_fd);
  if (p->sink_fd >= 0) close(p->sink_fd);
  if (p->lock_fd >= 0) close(p->lock_fd);
  free(p->source);
  free(p);
  return err;
}

SND_PCM_PLUGIN_SYMBOL(pacer);
