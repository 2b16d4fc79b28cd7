"""Runs the Upload example host against the tests' FTP server (pyftpdlib on 127.0.0.1):
uploads a small tree into an existing remote folder, checks that the server holds the
same tree, then changes it locally and uploads it again, which makes the library ask the
example's window about the remote file and folders that exist (it answers yes).

  run_example.py --example PATH --server-script scripted_ftpd.py --work FOLDER

Exits with 77 (skipped) when the FTP server cannot start, unless CI=true.
"""
import argparse
import os
import random
import secrets
import select
import shutil
import subprocess
import sys

PYTHON = "/usr/bin/python3"  # Debian's, which sees python3-pyftpdlib


def start_server(script, root, password):
    env = dict(os.environ, UL_TEST_FTP_PASSWORD=password)
    server = subprocess.Popen([PYTHON, script, "--root", root, "--user", "uploader"],
                              stdout=subprocess.PIPE, env=env)
    ready, _, _ = select.select([server.stdout], [], [], 15)
    line = server.stdout.readline().decode() if ready else ""
    if not line.startswith("PORT "):
        stop_server(server)
        return None, 0
    return server, int(line.split()[1])


def stop_server(server):
    server.terminate()
    try:
        server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


def tree(folder):
    """Relative path -> file bytes, or None for a folder."""
    found = {}
    for parent, folders, files in os.walk(folder):
        for name in folders:
            found[os.path.relpath(os.path.join(parent, name), folder)] = None
        for name in files:
            with open(os.path.join(parent, name), "rb") as f:
                found[os.path.relpath(os.path.join(parent, name), folder)] = f.read()
    return found


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--example", required=True)
    parser.add_argument("--server-script", required=True)
    parser.add_argument("--work", required=True)
    options = parser.parse_args()

    shutil.rmtree(options.work, ignore_errors=True)
    local = os.path.join(options.work, "site")
    root = os.path.join(options.work, "server-root")
    os.makedirs(os.path.join(root, "www"))
    data = random.Random(3).randbytes(200_000)
    write(os.path.join(local, "index.htm"), b"<html><body>Hello</body></html>\n")
    write(os.path.join(local, "pictures", "large.jpg"), data)
    write(os.path.join(local, "pictures", "thumbs", "small.jpg"), data[:5000])
    write(os.path.join(local, "notes", "empty.txt"), b"")
    os.makedirs(os.path.join(local, "empty-folder"))

    password = secrets.token_hex(12)
    server, port = start_server(options.server_script, root, password)
    if server is None:
        print("the FTP server did not start (is python3-pyftpdlib installed?)")
        sys.exit(1 if os.environ.get("CI") == "true" else 77)
    try:
        env = dict(os.environ, UPLOAD_PASSWORD=password)
        command = [options.example, local, "127.0.0.1:%d" % port, "uploader", "www"]

        def upload():
            run = subprocess.run(command, env=env, capture_output=True, text=True, timeout=60)
            sys.stdout.write(run.stdout)
            sys.stderr.write(run.stderr)
            if run.returncode != 0:
                sys.exit("the example failed with %d" % run.returncode)
            if tree(local) != tree(os.path.join(root, "www")):
                sys.exit("the server's folder differs from the local tree")
            return run.stdout

        first = upload()
        if "exists on the server" in first:
            sys.exit("the first upload found something on the server")

        write(os.path.join(local, "index.htm"), b"<html><body>Changed</body></html>\n")
        second = upload()
        for question in ("index.htm exists on the server: overwriting it",
                         "pictures exists on the server: replacing it"):
            if question not in second:
                sys.exit("the second upload did not print %r" % question)
        print("uploaded the tree twice; the server holds the second version")
    finally:
        stop_server(server)


if __name__ == "__main__":
    main()
