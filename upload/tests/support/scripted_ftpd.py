"""FTP server for the upload tests, run with Debian's /usr/bin/python3.

Serves one user on 127.0.0.1 with a port of the system's choosing, which it prints as
"PORT <n>" once it listens. The password comes from the environment variable
UL_TEST_FTP_PASSWORD so that it never shows in a process listing. Options script
misbehaviour:
  --refuse CMD        answer CMD with "550 Refused by the test server." (repeatable)
  --late-stor-reply R after the data of a STOR, answer R instead of 226
  --drop-after N      drop data and control connections after N bytes of STOR data
  --endless-tree      every CWD succeeds, PWD tells the folder the client asked for, and
                      every listing shows subdirectories (no file system is touched)
  --tree-width N      with --endless-tree: N subdirectories per listing (default 1)
  --tree-name-length N with --endless-tree: names of N characters (default 1)
  --cwd-lands-in P    every CWD succeeds, PWD then answers P (a server that expands names)
  --pwd-reply R       PWD is answered with R verbatim
  --pwd-no-doubling   PWD does not double the quotes inside the directory name
  --echo-pass         a login is refused with a reply that repeats the password
  --echo-pass-as T    the same with the reply "530 T", {} standing for the password
  --endless-preliminary CMD  answer CMD with a 150 line every 0.3 s, for ever
  --drip-listing      every listing sends one byte every 0.3 s, for ever
  --huge-listing N    every listing is N bytes of file entries
  --long-reply N      RMD refusals carry a reply text of N characters
  --host ADDRESS      listen there instead of 127.0.0.1 (::1 for IPv6)
Listings and names the client cannot take at their word:
  --listing-style S   LIST shows the real folder in style S: foreign-months (French
                      month names), iso-dates, eplf, bare-names or facts (MLSD-style)
  --answer CMD=REPLY  answer CMD with REPLY verbatim (repeatable), e.g. a LIST refused
                      with 425, or SIZE and MDTM unknown (502); {} stands for the argument
  --ignore-case       names are found whatever their letter case, as on a server whose
                      file system ignores case
  --fold-unicode      names are found whatever their Unicode normalisation and case
                      (NFKC, then case folding: "straße" is "strasse", the Kelvin sign
                      is "k"), as on a file system that folds names
  --read-rate N       read STOR data at N bytes a second while the client is connected;
                      once its control connection is gone, read the rest at full speed
                      and append the file's final size as a line to the file
                      "stored-sizes" beside the root (what the client handed over)
  --silent-stor-end   never answer the end of a STOR
  --hide NAME         listings leave NAME out (repeatable), as a hide rule does
  --empty-listing     every LIST sends no entries and 226, as a server denying listings
  --probe-existing T  SIZE and MDTM of a name that exists answer "550 T" ({} stands for
                      the name), as a server refusing to look at a file it has
  --windows-names     a final dot or blank of each part of a path is dropped, as on a
                      file system with Windows name rules
  --follow-links      links count as what they point to in listings and facts, as on a
                      file system that follows them
  --slow CMD=S        wait S seconds before answering CMD (repeatable; blocks the server)
  --data-from ADDRESS active data connections come from ADDRESS (127.0.0.2)
"""
import argparse
import logging
import os
import posixpath
import sys
import time
import unicodedata

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import ActiveDTP, DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--huge-listing", type=int)
    parser.add_argument("--late-stor-reply")
    parser.add_argument("--drop-after", type=int)
    parser.add_argument("--endless-tree", action="store_true")
    parser.add_argument("--tree-width", type=int, default=1)
    parser.add_argument("--tree-name-length", type=int, default=1)
    parser.add_argument("--cwd-lands-in")
    parser.add_argument("--pwd-reply")
    parser.add_argument("--pwd-no-doubling", action="store_true")
    parser.add_argument("--echo-pass", action="store_true")
    parser.add_argument("--echo-pass-as")
    parser.add_argument("--endless-preliminary")
    parser.add_argument("--drip-listing", action="store_true")
    parser.add_argument("--long-reply", type=int)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--listing-style",
                        choices=["foreign-months", "iso-dates", "eplf", "bare-names", "facts"])
    parser.add_argument("--answer", action="append", default=[])
    parser.add_argument("--ignore-case", action="store_true")
    parser.add_argument("--fold-unicode", action="store_true")
    parser.add_argument("--read-rate", type=int)
    parser.add_argument("--silent-stor-end", action="store_true")
    parser.add_argument("--hide", action="append", default=[])
    parser.add_argument("--empty-listing", action="store_true")
    parser.add_argument("--probe-existing")
    parser.add_argument("--windows-names", action="store_true")
    parser.add_argument("--follow-links", action="store_true")
    parser.add_argument("--slow", action="append", default=[])
    parser.add_argument("--data-from")
    options = parser.parse_args()
    refused = {command.upper() for command in options.refuse}
    slow = {}
    for entry in options.slow:
        command, seconds = entry.split("=", 1)
        slow[command.upper()] = float(seconds)
    answers = {}
    for answer in options.answer:
        command, reply = answer.split("=", 1)
        answers[command.upper()] = reply

    def styled_line(path, name):
        """One listing line for `name` in `path` in the chosen style."""
        info = os.lstat(os.path.join(path, name))
        folder = os.path.isdir(os.path.join(path, name))
        mode = "drwxr-xr-x" if folder else "-rw-r--r--"
        stamp = time.gmtime(info.st_mtime)
        if options.listing_style == "foreign-months":
            months = ["janv.", "f\u00e9vr.", "mars", "avr.", "mai", "juin", "juil.",
                      "ao\u00fbt", "sept.", "oct.", "nov.", "d\u00e9c."]
            return "%s 1 owner group %d %s %2d %02d:%02d %s" % (
                mode, info.st_size, months[stamp.tm_mon - 1], stamp.tm_mday,
                stamp.tm_hour, stamp.tm_min, name)
        if options.listing_style == "iso-dates":
            return "%s 1 owner group %d %s %s" % (
                mode, info.st_size, time.strftime("%Y-%m-%d %H:%M", stamp), name)
        if options.listing_style == "eplf":
            return "+i%d,m%d,%s,\t%s" % (
                info.st_ino, int(info.st_mtime),
                "/" if folder else "r,s%d" % info.st_size, name)
        if options.listing_style == "bare-names":
            return name
        return "type=%s;size=%d;modify=%s; %s" % (
            "dir" if folder else "file", info.st_size,
            time.strftime("%Y%m%d%H%M%S", stamp), name)

    def styled_listing(path):
        if os.path.isdir(path):
            folder, names = path, sorted(os.listdir(path))
        else:
            folder, names = os.path.split(path)[0], [os.path.split(path)[1]]
        return "".join(styled_line(folder, name) + "\r\n"
                       for name in names).encode("utf-8")

    def fold(name):
        if options.fold_unicode:
            return unicodedata.normalize("NFKC", name).casefold()
        return name.lower()

    class CaseBlindFS(AbstractedFS):
        """Each part of a path names the entry that matches it in any letter case."""

        def ftp2fs(self, ftppath):
            real = super().ftp2fs(ftppath)
            root = os.path.normpath(self.root)
            parts = os.path.relpath(real, root).split(os.sep)
            found = root
            for part in parts:
                if part in (".", ""):
                    continue
                candidate = os.path.join(found, part)
                if not os.path.exists(candidate) and os.path.isdir(found):
                    for entry in os.listdir(found):
                        if fold(entry) == fold(part):
                            candidate = os.path.join(found, entry)
                            break
                found = candidate
            return found

    class ScriptedFS(CaseBlindFS if options.ignore_case or options.fold_unicode
                     else AbstractedFS):
        """The file system rules that the options choose."""

        def ftp2fs(self, ftppath):
            if options.windows_names:
                ftppath = "/".join(part.rstrip(". ") or part
                                   for part in ftppath.split("/"))
            return super().ftp2fs(ftppath)

        def listdir(self, path):
            return [name for name in super().listdir(path) if name not in options.hide]

        def lstat(self, path):
            return self.stat(path) if options.follow_links else super().lstat(path)

        def islink(self, path):
            return False if options.follow_links else super().islink(path)

    class DripProducer:
        def more(self):
            time.sleep(0.3)  # blocks the whole server; the test ends it
            return b"d"

    class ScriptedDTPHandler(DTPHandler):
        client_gone = False  # --read-rate: the client's control connection has closed
        paced_since = None
        paused = False

        def handle_read(self):
            if options.read_rate and self.receive and not self.client_gone:
                self.ac_in_buffer_size = max(1, options.read_rate // 20)
                self.paced_since = self.paced_since or time.monotonic()
            elif options.read_rate:
                self.ac_in_buffer_size = 65536
            super().handle_read()
            limit = options.drop_after
            if limit is not None and self.receive and self.tot_bytes_received >= limit:
                self._resp = None
                self.cmd_channel.close()
            if self.paced_since is not None and not self.client_gone and not self._closed:
                ahead = (self.tot_bytes_received / options.read_rate
                         - (time.monotonic() - self.paced_since))
                if ahead > 0:  # pause reading without blocking the server
                    self.del_channel()
                    self.paused = True
                    self.ioloop.call_later(ahead, self.resume_reading)

        handle_read_event = handle_read  # the base class aliases its own method

        def resume_reading(self):
            if self.paused and not self._closed:
                self.paused = False
                self.add_channel(events=self.ioloop.READ)

        def close(self):
            if (options.late_stor_reply and self.receive and self._resp
                    and self._resp[0].startswith("226")):
                self._resp = (options.late_stor_reply, self._resp[1])
            if (options.silent_stor_end and self.receive) or self.client_gone:
                self._resp = None
            was_open = not self._closed
            super().close()
            if was_open and self.client_gone and self.file_obj is not None:
                sizes = os.path.join(os.path.dirname(options.root), "stored-sizes")
                with open(sizes, "a") as out:
                    out.write("%d\n" % self.tot_bytes_received)

    class ScriptedActiveDTP(ActiveDTP):
        def connect_af_unspecified(self, addr, source_address=None):
            if options.data_from:
                source_address = (options.data_from, 0)
            return super().connect_af_unspecified(addr, source_address)

    class ScriptedHandler(FTPHandler):
        dtp_handler = ScriptedDTPHandler
        active_dtp = ScriptedActiveDTP
        permit_foreign_addresses = False
        auth_failed_timeout = 0.1  # keep refused logins quick

        def close(self):
            # A slow reader goes on reading a transfer that the client has handed over
            # and left, as a server that stores what it receives does.
            dtp = self.data_channel
            if (options.read_rate and not self._closed and dtp is not None
                    and dtp.receive and not dtp._closed):
                dtp.client_gone = True
                self.data_channel = None
                # The connector that made the active connection shares its socket.
                self._dtp_connector = None
                dtp.resume_reading()
            super().close()

        def pre_process_command(self, line, cmd, arg):
            if cmd in slow and self.authenticated:
                time.sleep(slow[cmd])  # blocks the whole server; the test ends it
            if (options.probe_existing and self.authenticated and cmd in ("SIZE", "MDTM")
                    and self.fs.lexists(self.fs.ftp2fs(self.fs.ftpnorm(arg)))):
                self.respond("550 " + options.probe_existing.replace("{}", arg))
                return
            if cmd in answers and self.authenticated:
                self.respond(answers[cmd].replace("{}", arg))
                return
            if cmd in refused and self.authenticated:
                text = "Refused by the test server."
                if options.long_reply and cmd == "RMD":
                    text = "x" * options.long_reply
                self.respond("550 " + text)
                return
            if (options.endless_preliminary and self.authenticated
                    and cmd == options.endless_preliminary.upper()):
                while True:  # blocks the whole server; the test ends it
                    self.socket.sendall(b"150 Still working.\r\n")
                    time.sleep(0.3)
            if self.authenticated and cmd == "MLST" and options.endless_tree:
                self.respond("550 No facts in this tree.")  # its folders are not on disk
                return
            if self.authenticated and cmd == "CWD" and (options.endless_tree
                                                        or options.cwd_lands_in):
                self.virtual_cwd = options.cwd_lands_in or posixpath.normpath(
                    posixpath.join(getattr(self, "virtual_cwd", "/"), arg))
                self.respond('250 "%s" is the current directory.' % self.virtual_cwd)
                return
            if cmd == "PASS" and options.echo_pass:
                self.respond("530 Login incorrect with password " + arg)
                return
            if cmd == "PASS" and options.echo_pass_as:
                self.respond("530 " + options.echo_pass_as.replace("{}", arg))
                return
            if self.authenticated and cmd == "PWD" and options.pwd_no_doubling:
                self.respond('257 "%s" is the current directory.' % self.fs.cwd)
                return
            if self.authenticated and cmd == "PWD" and options.pwd_reply:
                self.respond(options.pwd_reply)
                return
            if (self.authenticated and cmd == "PWD"
                    and hasattr(self, "virtual_cwd")):
                self.respond('257 "%s" is the current directory.' % self.virtual_cwd)
                return
            super().pre_process_command(line, cmd, arg)

        def ftp_LIST(self, path):
            if options.drip_listing:
                self.push_dtp_data(DripProducer(), isproducer=True, cmd="LIST")
                return path
            if options.endless_tree:
                listing = b"".join(
                    b"drwxr-xr-x 2 owner group 4096 Jan 01 12:00 %s\r\n"
                    % (b"%d" % i).rjust(options.tree_name_length, b"d")
                    for i in range(options.tree_width))
            elif options.listing_style:
                try:
                    listing = styled_listing(path)
                except OSError as err:
                    self.respond("550 %s." % err.strerror)
                    return None
            elif options.empty_listing:
                listing = b""
            elif options.huge_listing:
                line = b"-rw-r--r-- 1 owner group 1 Jan 01 12:00 f\r\n"
                listing = line * (options.huge_listing // len(line) + 1)
            else:
                return super().ftp_LIST(path)
            self.push_dtp_data(listing, isproducer=False, cmd="LIST")
            return path

    authorizer = DummyAuthorizer()
    authorizer.add_user(options.user, os.environ["UL_TEST_FTP_PASSWORD"], options.root,
                        perm="elradfmwMT")
    ScriptedHandler.authorizer = authorizer
    ScriptedHandler.abstracted_fs = ScriptedFS
    logging.basicConfig(level=logging.CRITICAL)
    server = FTPServer((options.host, 0), ScriptedHandler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
