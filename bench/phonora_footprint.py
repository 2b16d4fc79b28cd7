#!/usr/bin/python3
"""Phonora's CPU footprint beside command-line peers, on the tests' paced ALSA device.

Each pair runs side by side for the same stretch of audio: the library (through
phonora_footprint_driver, a host-like program over libPhonora.so) and the peer that does
the same job: mpg123 for an MP3 file, aplay for a WAV file, arecord for a recording. The
device is the project's pacing test plugin, so no sound card is needed and both sides
pay the same device costs. Printed per pair: CPU seconds (user + system, every thread),
voluntary context switches per second (about the wake-ups), and the library's CPU as a
multiple of the peer's. The target is 1.2 at most.

usage: bench/phonora_footprint.py [--build DIR] [--seconds N] [--install]
       --install first installs the peers (scripts/packages-bench/audio.txt) with apt-get.
"""
import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TARGET_RATIO = 1.2


def install_peers():
    subprocess.run([os.path.join(ROOT, "scripts", "install-packages"),
                    os.path.join(ROOT, "scripts", "packages-bench", "audio.txt")], check=True)


def write_config(folder, plugin, source):
    path = os.path.join(folder, "asound.conf")
    with open(path, "w") as conf:
        conf.write(f'pcm_type.pacer {{ lib "{plugin}" }}\n')
        conf.write('pcm.!default { type pacer formats [ "S16_LE" ] rates [ 44100 ] }\n')
        conf.write(f'pcm.mic {{ type pacer source "{source}" formats [ "S16_LE" ] rates [ 44100 ]\n'
                   '  hint { show on description "Bench microphone|IOIDInput" } }\n')
    return path


def write_media(folder, seconds):
    """A WAV tone of `seconds`, and an MP3 of the same length made of the 2 s fixture."""
    wav_path = os.path.join(folder, "tone.wav")
    with wave.open(wav_path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(44100)
        second = b"".join(struct.pack("<hh", v, v) for v in
                          (int(3000 * math.sin(2 * math.pi * 440 * i / 44100)) for i in range(44100)))
        for _ in range(seconds):
            w.writeframes(second)
    mp3_path = os.path.join(folder, "tone.mp3")
    with open(os.path.join(ROOT, "audio", "tests", "fixtures", "tone-44k-stereo.mp3"), "rb") as f:
        piece = f.read()
    with open(mp3_path, "wb") as out:
        out.write(piece * max(1, seconds // 2))
    source = os.path.join(folder, "source.bin")
    with open(source, "wb") as out:
        out.write(bytes(range(256)) * 64)
    return wav_path, mp3_path, source


def run_pair(commands, env):
    """Starts both commands at once; returns {name: (cpu seconds, context switches, wall)}."""
    results = {}
    procs = {name: subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE) for name, cmd in commands.items()}
    start = time.monotonic()
    for name, proc in procs.items():
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.monotonic() - start
        err = proc.stderr.read().decode(errors="replace").strip()
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"{name} failed ({status}): {err}")
        results[name] = (usage.ru_utime + usage.ru_stime, usage.ru_nvcsw, wall, err)
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--install", action="store_true")
    args = parser.parse_args()
    # ALSA loads the plugin from the configuration, in whatever folder the peer runs.
    args.build = os.path.abspath(args.build)
    if args.install:
        install_peers()
    for tool in ("mpg123", "aplay", "arecord"):
        if not shutil.which(tool):
            sys.exit(f"{tool} missing: run with --install (scripts/packages-bench/audio.txt)")
    driver = os.path.join(args.build, "bench", "phonora_footprint_driver")
    plugin = os.path.join(args.build, "audio", "tests", "libasound_module_pcm_pacer.so")
    for built in (driver, plugin):
        if not os.path.exists(built):
            sys.exit(f"{built} missing: build the project into {args.build} first")

    seconds = max(2, args.seconds - args.seconds % 2)
    with tempfile.TemporaryDirectory(prefix="phonora-bench-") as folder:
        wav_path, mp3_path, source = write_media(folder, seconds)
        env = dict(os.environ, ALSA_CONFIG_PATH=write_config(folder, plugin, source))
        pairs = [
            ("MP3 playback", {"Phonora": [driver, "play", mp3_path],
                              "mpg123": ["mpg123", "-q", "-o", "alsa", "-a", "default", mp3_path]}),
            ("WAV playback", {"Phonora": [driver, "play", wav_path],
                              "aplay": ["aplay", "-q", wav_path]}),
            ("recording", {"Phonora": [driver, "record", os.path.join(folder, "lib.wav"), str(seconds)],
                           "arecord": ["arecord", "-q", "-D", "mic", "-f", "S16_LE", "-r", "44100",
                                       "-c", "2", "-d", str(seconds), os.path.join(folder, "peer.wav")]}),
        ]
        print(f"{seconds} s of audio per run, paced test device, target <= {TARGET_RATIO} x the peer's CPU")
        worst = 0.0
        for title, commands in pairs:
            results = run_pair(commands, env)
            lib_cpu, lib_cs, lib_wall, lib_note = results["Phonora"]
            peer = next(k for k in commands if k != "Phonora")
            peer_cpu, peer_cs, peer_wall, _ = results[peer]
            ratio = lib_cpu / peer_cpu if peer_cpu > 0 else float("inf")
            worst = max(worst, ratio)
            print(f"{title:13s} Phonora {lib_cpu:6.3f} s CPU, {lib_cs / lib_wall:6.1f} wake-ups/s | "
                  f"{peer:7s} {peer_cpu:6.3f} s CPU, {peer_cs / peer_wall:6.1f} wake-ups/s | "
                  f"ratio {ratio:4.2f}  ({lib_note})")
        print(f"worst ratio {worst:.2f}: {'within' if worst <= TARGET_RATIO else 'ABOVE'} the target")


if __name__ == "__main__":
    main()
