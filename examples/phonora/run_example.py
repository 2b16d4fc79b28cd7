"""Runs the Phonora example host on the paced devices of paced-devices.conf: it lists the
devices, records 2 s from the paced capture device and plays the file back on "default".

The test gives the paced device known bytes to capture and "default" a file that receives
what is played, by adding two lines to the built configuration; then it checks that the
WAV file holds about 2 s of exactly those bytes and that playback sent every one of them
to the device.

  run_example.py --example PATH --config PATH --work FOLDER
"""
import argparse
import os
import random
import shutil
import struct
import subprocess
import sys

SECONDS = 2


def read_wav(path):
    """The fmt fields and the data of a RIFF/WAVE file, checking the chunk sizes."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit("%s is not a WAV file" % path)
    if struct.unpack_from("<I", data, 4)[0] != len(data) - 8:
        sys.exit("the RIFF size does not match the file size")
    chunks, offset = {}, 12
    while offset + 8 <= len(data):
        name, size = data[offset:offset + 4], struct.unpack_from("<I", data, offset + 4)[0]
        chunks[name] = data[offset + 8:offset + 8 + size]
        offset += 8 + size + (size & 1)
    if b"fmt " not in chunks or b"data" not in chunks:
        sys.exit("the WAV file lacks a fmt or data chunk")
    tag, channels, rate, byte_rate, block, bits = struct.unpack_from("<HHIIHH", chunks[b"fmt "])
    return {"tag": tag, "channels": channels, "rate": rate, "byte_rate": byte_rate,
            "block": block, "bits": bits}, chunks[b"data"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--example", required=True)
    parser.add_argument("--config", required=True)
    parser.add_argument("--work", required=True)
    options = parser.parse_args()

    shutil.rmtree(options.work, ignore_errors=True)
    os.makedirs(options.work)
    known = random.Random(7).randbytes(48271)  # no block size divides it
    known_path = os.path.join(options.work, "known.bin")
    with open(known_path, "wb") as f:
        f.write(known)
    played_path = os.path.join(options.work, "played.raw")
    with open(options.config) as f:
        config = f.read()
    config += '\npcm.paced.source "%s"\npcm.default.sink "%s"\n' % (known_path, played_path)
    config_path = os.path.join(options.work, "asound.conf")
    with open(config_path, "w") as f:
        f.write(config)

    wav_path = os.path.join(options.work, "recording.wav")
    env = dict(os.environ, ALSA_CONFIG_PATH=config_path)
    run = subprocess.run([options.example, "--device", "Paced", "--seconds", str(SECONDS),
                          wav_path], env=env, capture_output=True, text=True, timeout=50)
    sys.stdout.write(run.stdout)
    sys.stderr.write(run.stderr)
    if run.returncode != 0:
        sys.exit("the example failed with %d" % run.returncode)
    for line in ("Paced capture device", "Null device (unpaced)", "recording from device",
                 "played to"):
        if line not in run.stdout:
            sys.exit("the example did not print %r" % line)

    fmt, data = read_wav(wav_path)
    # The last probe format the paced device takes: 44.1 kHz, 16-bit stereo.
    expected = {"tag": 1, "channels": 2, "rate": 44100, "byte_rate": 176400, "block": 4,
                "bits": 16}
    if fmt != expected:
        sys.exit("unexpected format %s" % fmt)
    seconds = len(data) / fmt["byte_rate"]
    # Paced by the clock; the last part of a block is dropped and a loaded machine may
    # start late, so the bounds are wide.
    if not SECONDS - 0.75 <= seconds <= SECONDS + 0.75:
        sys.exit("recorded %.3f s, not about %d s" % (seconds, SECONDS))
    looped = known * (len(data) // len(known) + 1)
    if data != looped[:len(data)]:
        sys.exit("the recording is not the bytes the device captured")
    with open(played_path, "rb") as f:
        played = f.read()
    if played != data:
        sys.exit("playback sent %d bytes to the device, not the %d of the recording"
                 % (len(played), len(data)))
    print("recorded and played back %.3f s" % seconds)


if __name__ == "__main__":
    main()
