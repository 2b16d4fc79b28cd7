#!/usr/bin/python3
"""A FUSE file system for the recorder tests: the files of a backing folder, except that
the first write reaching a given offset of a file stalls for a while, as a slow or
network disk does, and that writes may be held to a rate, as a disk slower than the
audio is.

usage: stall_fs.py BACKING MOUNTPOINT STALL_AT_BYTES STALL_SECONDS LOG [BYTES_PER_SECOND]

Runs in the foreground until it is unmounted or gets SIGTERM. LOG receives a line
"stall start OFFSET" when the stall begins and "stall end SECONDS" when it is over
(the seconds it really lasted).
"""
import os
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations


class StallFs(Operations):
    def __init__(self, root, stall_at, stall_seconds, log, rate):
        self.root = root
        self.rate = rate
        self.stall_at = stall_at
        self.stall_seconds = stall_seconds
        self.log = log
        self.stalled = False
        self.guard = threading.Lock()

    def _path(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def _note(self, text):
        with open(self.log, "a") as log:
            log.write(text + "\n")

    def getattr(self, path, fh=None):
        try:
            st = os.lstat(self._path(path))
        except OSError as e:
            raise FuseOSError(e.errno)
        return {key: getattr(st, key) for key in
                ("st_mode", "st_size", "st_uid", "st_gid", "st_nlink",
                 "st_atime", "st_mtime", "st_ctime")}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def statfs(self, path):
        st = os.statvfs(self._path(path))
        return {key: getattr(st, key) for key in
                ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree",
                 "f_files", "f_flag", "f_frsize", "f_namemax")}

    def create(self, path, mode, fi=None):
        return os.open(self._path(path), os.O_RDWR | os.O_CREAT | os.O_TRUNC, mode)

    def open(self, path, flags):
        return os.open(self._path(path), flags)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        with self.guard:
            stall = not self.stalled and offset + len(data) > self.stall_at
            self.stalled = self.stalled or stall
        if stall:
            self._note(f"stall start {offset}")
            start = time.monotonic()
            time.sleep(self.stall_seconds)
            self._note(f"stall end {time.monotonic() - start:.2f}")
        if self.rate:
            time.sleep(len(data) / self.rate)
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        if fh is not None:
            os.ftruncate(fh, length)
        else:
            os.truncate(self._path(path), length)

    def fsync(self, path, datasync, fh):
        os.fsync(fh)

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        os.close(fh)

    def unlink(self, path):
        os.unlink(self._path(path))

    def chmod(self, path, mode):
        os.chmod(self._path(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._path(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self._path(path), times)


def main():
    if len(sys.argv) not in (6, 7):
        sys.exit(__doc__)
    root, mountpoint, stall_at, stall_seconds, log = sys.argv[1:6]
    rate = float(sys.argv[6]) if len(sys.argv) == 7 else 0
    fs = StallFs(root, int(stall_at), float(stall_seconds), log, rate)
    # Several threads: other requests are served while one write stalls.
    FUSE(fs, mountpoint, foreground=True, nothreads=False, big_writes=True)


if __name__ == "__main__":
    main()
