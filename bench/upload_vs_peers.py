#!/usr/bin/python3
"""Upload benchmark: the library against curl and lftp on one local vsftpd.

Uploads one large file and a tree of many small files with the library (through
bench/upload_bench_host), `curl` and `lftp`, all in active mode, to a vsftpd that this
script starts on 127.0.0.1, and prints the median times, the server CPU each client
caused and the ratios. Needs root (vsftpd serves a local user that the script creates)
and the packages of scripts/packages-bench/upload.txt, which it installs when missing.

  sudo bench/upload_vs_peers.py --build build [--rounds 7] [--file-mib 1024] [--cases file]
                                [--window] [--folders 5 --files-per-folder 100]

Cases: "file" (one large file), "tree" (folders of small files into a new remote folder)
and "flat" (the first folder's files alone into an existing remote folder, where the
library asks the server about every name it sends when it has a window). --window gives
the library a window that answers yes, so that it checks every name before sending it.
"""
import argparse
import os
import pwd
import secrets
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
USER = "ulftpbench"


def install_peers():
    # The project's installer also keeps vsftpd's own system service disabled and stopped.
    subprocess.run([os.path.join(REPO, "scripts/install-packages"),
                    os.path.join(REPO, "scripts/packages-bench/upload.txt")], check=True)


def prepare_user(password):
    try:
        pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", "/",
                        "--shell", "/bin/sh", USER], check=True)
    subprocess.run(["chpasswd"], input=("%s:%s\n" % (USER, password)).encode(), check=True)
    entry = pwd.getpwnam(USER)
    return entry.pw_uid, entry.pw_gid


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class ServerCpu:
    """CPU seconds used by vsftpd and every session process it forks.

    vsftpd's session processes are not all reaped by the listener, so their time does
    not show in its children's times: the server runs in a cgroup of its own, whose CPU
    account covers every process in it."""

    def __init__(self, pid):
        self.group = None
        for base, usage in (("/sys/fs/cgroup/cpuacct", "cpuacct.usage"),
                            ("/sys/fs/cgroup/unified", "cpu.stat"),
                            ("/sys/fs/cgroup", "cpu.stat")):
            group = os.path.join(base, "ul-bench-%d" % pid)
            try:
                os.mkdir(group)
                with open(os.path.join(group, "cgroup.procs"), "w") as procs:
                    procs.write(str(pid))
                self.group, self.usage = group, usage
                self.seconds()
                return
            except OSError:
                try:
                    os.rmdir(group)
                except OSError:
                    pass
                self.group = None
        sys.exit("no cgroup to account the server's CPU time in")

    def seconds(self):
        with open(os.path.join(self.group, self.usage)) as usage:
            text = usage.read()
        if self.usage == "cpuacct.usage":
            return int(text) / 1e9
        for line in text.splitlines():
            if line.startswith("usage_usec "):
                return int(line.split()[1]) / 1e6
        raise OSError("no usage in " + self.group)

    def processes(self):
        with open(os.path.join(self.group, "cgroup.procs")) as procs:
            return {int(pid) for pid in procs.read().split()}

    def close(self):
        try:
            os.rmdir(self.group)
        except OSError:
            pass


class Vsftpd:
    def __init__(self, base, uid, gid):
        self.root = os.path.join(base, "root")
        os.mkdir(self.root)
        os.chown(self.root, uid, gid)
        empty = os.path.join(base, "empty")
        os.mkdir(empty)
        for _ in range(8):  # the port may be taken between the probe and vsftpd's bind
            self.port = free_port()
            config = os.path.join(base, "vsftpd.conf")
            with open(config, "w") as out:
                out.write("listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
                          "listen_port=%d\nbackground=NO\nseccomp_sandbox=NO\n"
                          "anonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\n"
                          "local_umask=022\nlocal_root=%s\nchroot_local_user=NO\n"
                          "pam_service_name=vsftpd\nuserlist_enable=NO\n"
                          "secure_chroot_dir=%s\nconnect_from_port_20=NO\nport_enable=YES\n"
                          "xferlog_enable=NO\nsyslog_enable=NO\nvsftpd_log_file=/dev/null\n"
                          % (self.port, self.root, empty))
            self.process = subprocess.Popen(["/usr/sbin/vsftpd", config])
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline and self.process.poll() is None:
                try:
                    socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                    self.cpu = ServerCpu(self.process.pid)
                    return
                except OSError:
                    time.sleep(0.02)
        raise RuntimeError("vsftpd did not start")

    def wait_idle(self):
        """Waits until every session process has ended, so its CPU time is counted."""
        while self.cpu.processes() - {self.process.pid}:
            time.sleep(0.01)

    def stop(self):
        self.process.terminate()
        self.process.wait()
        deadline = time.monotonic() + 5
        while self.cpu.processes() and time.monotonic() < deadline:
            time.sleep(0.01)
        self.cpu.close()


def make_tree(path, folders, files_per_folder, size):
    for f in range(folders):
        folder = os.path.join(path, "folder%02d" % f)
        os.makedirs(folder)
        for i in range(files_per_folder):
            with open(os.path.join(folder, "file%04d.bin" % i), "wb") as out:
                out.write(os.urandom(size))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(REPO, "build"))
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--file-mib", type=int, default=1024)
    parser.add_argument("--folders", type=int, default=20)
    parser.add_argument("--files-per-folder", type=int, default=100)
    parser.add_argument("--file-kib", type=int, default=4)
    parser.add_argument("--cases", default="file,tree",
                        help="comma-separated cases to run: file, tree, flat")
    parser.add_argument("--window", action="store_true",
                        help="the library's host gives a window that answers yes")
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
    base = tempfile.mkdtemp(prefix="ul-bench-")
    os.chmod(base, 0o755)
    server = Vsftpd(base, uid, gid)
    try:
        local = os.path.join(base, "local")
        os.mkdir(local)
        big = os.path.join(local, "big.bin")
        with open(big, "wb") as out:
            chunk = os.urandom(1 << 20)
            for _ in range(options.file_mib):
                out.write(chunk)
        tree = os.path.join(local, "tree")
        make_tree(tree, options.folders, options.files_per_folder, options.file_kib * 1024)
        url = "ftp://127.0.0.1:%d" % server.port
        env = dict(os.environ, UL_BENCH_PASSWORD=password,
                   UL_BENCH_WINDOW="1" if options.window else "0")
        flat = os.path.join(tree, sorted(os.listdir(tree))[0])
        netrc = os.path.join(base, "netrc")
        with open(netrc, "w") as out:
            out.write("machine 127.0.0.1 login %s password %s\n" % (USER, password))
        os.chmod(netrc, 0o600)
        curl_config = os.path.join(base, "curl-tree.conf")
        with open(curl_config, "w") as out:
            for folder in sorted(os.listdir(tree)):
                for name in sorted(os.listdir(os.path.join(tree, folder))):
                    # Paths below the login directory, which is the server's root.
                    out.write('upload-file = "%s"\nurl = "%s/in/tree/%s/%s"\n'
                              % (os.path.join(tree, folder, name), url, folder, name))

        curl_flat = os.path.join(base, "curl-flat.conf")
        with open(curl_flat, "w") as out:
            for name in sorted(os.listdir(flat)):
                out.write('upload-file = "%s"\nurl = "%s/in/flat/%s"\n'
                          % (os.path.join(flat, name), url, name))

        def target(kind):
            path = os.path.join(server.root, kind)
            if os.path.lexists(path):
                shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
            os.makedirs(os.path.join(server.root, "in"), exist_ok=True)
            os.chown(os.path.join(server.root, "in"), uid, gid)

        def lftp(commands):
            return ["lftp", "-e", "set ftp:passive-mode false; set net:max-retries 1; "
                    + commands + "; bye", "-u", USER + "," + password,
                    "127.0.0.1:%d" % server.port]

        cases = {
            "file": {
                "library": [host, big, url, USER, server.root + "/in"],
                "curl": ["curl", "-s", "-S", "--netrc-file", netrc, "-P", "-", "-T", big,
                         url + "/in/"],
                "lftp": lftp("put -O in %s" % big),
            },
            "tree": {
                "library": [host, tree, url, USER, server.root + "/in"],
                "curl": ["curl", "-s", "-S", "--netrc-file", netrc, "-P", "-",
                         "--ftp-create-dirs", "-K", curl_config],
                "lftp": lftp("mirror -R %s in/tree" % tree),
            },
            "flat": {
                "library": [host, flat, url, USER, server.root + "/in/flat"],
                "curl": ["curl", "-s", "-S", "--netrc-file", netrc, "-P", "-", "-K", curl_flat],
                "lftp": lftp("mirror -R %s in/flat" % flat),
            },
        }
        for case, clients in cases.items():
            if case not in options.cases.split(","):
                continue
            times = {name: [] for name in clients}
            cpu = {name: [] for name in clients}
            names = list(clients)
            for round_number in range(options.rounds):
                # Each round starts with another client, so that none always runs after
                # the same one (the server's disk is still busy with the last upload).
                shift = round_number % len(names)
                for name in names[shift:] + names[:shift]:
                    command = clients[name]
                    shutil.rmtree(os.path.join(server.root, "in"), ignore_errors=True)
                    target("in")
                    if case == "tree" and name == "library":
                        os.makedirs(os.path.join(server.root, "in/tree"))
                        shutil.chown(os.path.join(server.root, "in/tree"), uid, gid)
                        command = command[:4] + [server.root + "/in/tree"]
                    if case == "flat":  # every client sends into an existing folder
                        os.makedirs(os.path.join(server.root, "in/flat"))
                        shutil.chown(os.path.join(server.root, "in/flat"), uid, gid)
                    server.wait_idle()
                    cpu_before = server.cpu.seconds()
                    start = time.monotonic()
                    subprocess.run(command, check=True, env=env, stdout=subprocess.DEVNULL)
                    times[name].append(time.monotonic() - start)
                    server.wait_idle()
                    cpu[name].append(server.cpu.seconds() - cpu_before)
            print("%s (medians of %d rounds)" % (case, options.rounds))
            library = statistics.median(times["library"])
            library_cpu = statistics.median(cpu["library"])
            for name in clients:
                median = statistics.median(times[name])
                server_cpu = statistics.median(cpu[name])
                print("  %-8s %8.3f s  server CPU %6.3f s  library/peer time %5.2f  "
                      "server CPU %5.2f" % (name, median, server_cpu, library / median,
                                            library_cpu / server_cpu if server_cpu else 0.0))
    finally:
        server.stop()
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
