#!/usr/bin/python3
"""Upload benchmark for many small files: the library beside lftp on one local vsftpd.

Sends a tree of empty files (100,000 by default, in folders of 1,000) with the library
(through bench/upload_bench_host) and with `lftp mirror -R`, both in active mode, to a
vsftpd that this script starts on 127.0.0.1, one client after the other. For each it
prints whether the upload succeeded, its wall time and the rate of the first and of the
last 10,000 files to arrive, read from the times the server gave the files it created:
a client that leaves a local port per file waiting runs slower and slower, and fails
once the ports run out. Needs root and the packages of scripts/packages-bench/upload.txt,
which it installs when missing (see bench/upload_vs_peers.py).

  sudo bench/upload_many_files.py --build build [--files 100000] [--window 10000]
"""
import argparse
import os
import secrets
import shutil
import subprocess
import sys
import tempfile
import time

from upload_vs_peers import USER, Vsftpd, install_peers, prepare_user


def make_tree(path, files, per_folder):
    for index in range(files):
        folder = os.path.join(path, "folder%03d" % (index // per_folder))
        if index % per_folder == 0:
            os.makedirs(folder)
        open(os.path.join(folder, "file%06d" % index), "wb").close()


def arrival_times(root):
    """The server's time of every file below `root`, in the order they arrived."""
    times = []
    for folder, _, names in os.walk(root):
        for name in names:
            times.append(os.stat(os.path.join(folder, name)).st_mtime_ns / 1e9)
    return sorted(times)


def rates(start, times, window):
    """Files a second over the first and over the last `window` files."""
    if len(times) < 2 * window:
        return None, None
    first = window / max(times[window - 1] - start, 1e-9)
    last = window / max(times[-1] - times[-window - 1], 1e-9)
    return first, last


def time_wait_sockets():
    with open("/proc/net/tcp") as table4, open("/proc/net/tcp6") as table6:
        lines = table4.readlines()[1:] + table6.readlines()[1:]
    return sum(1 for line in lines if line.split()[3] == "06")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(os.path.dirname(os.path.abspath(
        __file__)), "..", "build"))
    parser.add_argument("--files", type=int, default=100000)
    parser.add_argument("--per-folder", type=int, default=1000)
    parser.add_argument("--window", type=int, default=10000)
    parser.add_argument("--clients", default="library,lftp",
                        help="comma-separated clients to run: library, lftp")
    options = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("run as root: vsftpd serves a local user that this script creates")
    host = os.path.join(options.build, "bench", "upload_bench_host")
    if not os.access(host, os.X_OK):
        sys.exit("build %s first (cmake --build %s --target upload_bench_host)"
                 % (host, options.build))
    install_peers()

    password = "Pw" + secrets.token_hex(12)
    uid, gid = prepare_user(password)
    base = tempfile.mkdtemp(prefix="ul-bench-many-")
    os.chmod(base, 0o755)
    server = Vsftpd(base, uid, gid)
    try:
        tree = os.path.join(base, "local", "tree")
        make_tree(tree, options.files, options.per_folder)
        url = "ftp://127.0.0.1:%d" % server.port
        env = dict(os.environ, UL_BENCH_PASSWORD=password)
        target = os.path.join(server.root, "tree")
        clients = {
            "library": [host, tree, url, USER, target],
            "lftp": ["lftp", "-e", "set ftp:passive-mode false; set net:max-retries 1; "
                     "mirror -R %s tree; bye" % tree, "-u", USER + "," + password,
                     "127.0.0.1:%d" % server.port],
        }
        print("%d empty files in folders of %d; rates over the first and last %d files"
              % (options.files, options.per_folder, options.window))
        for name in options.clients.split(","):
            shutil.rmtree(target, ignore_errors=True)
            if name == "library":  # the library mirrors into an existing remote folder
                os.makedirs(target)
                shutil.chown(target, uid, gid)
            server.wait_idle()
            waiting_before = time_wait_sockets()
            start = time.time()
            run = subprocess.run(clients[name], env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, text=True)
            elapsed = time.time() - start
            waiting_after = time_wait_sockets()
            times = arrival_times(target)
            first, last = rates(start, times, options.window)
            print("  %-8s %s  %7.1f s  files %6d  first %s  last %s  last/first time %s  "
                  "TIME_WAIT sockets after %d (before %d)"
                  % (name, "ok    " if run.returncode == 0 else "FAILED", elapsed, len(times),
                     "%7.0f/s" % first if first else "      -",
                     "%7.0f/s" % last if last else "      -",
                     "%5.2f" % (first / last) if first and last else "    -",
                     waiting_after, waiting_before))
            if run.returncode != 0:
                print("    " + run.stderr.strip().replace("\n", "\n    ")[-2000:])
    finally:
        server.stop()
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
