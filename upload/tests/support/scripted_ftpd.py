"""FTP server for the upload tests, run with Debian's /usr/bin/python3.

Serves one user on 127.0.0.1 with a port of the system's choosing, which it prints as
"PORT <n>" once it listens. The password comes from the environment variable
UL_TEST_FTP_PASSWORD so that it never shows in a process listing. Options script
misbehaviour:
  --refuse CMD        answer CMD with "550 Refused by the test server." (repeatable)
  --late-stor-reply R after the data of a STOR, answer R instead of 226
  --drop-after N      drop data and control connections after N bytes of STOR data
  --endless-tree      every CWD succeeds and every listing shows one subdirectory "d"
  --huge-listing N    every listing is N bytes of file entries
  --long-reply N      RMD refusals carry a reply text of N characters
  --host ADDRESS      listen there instead of 127.0.0.1 (::1 for IPv6)
"""
import argparse
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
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
    parser.add_argument("--long-reply", type=int)
    parser.add_argument("--host", default="127.0.0.1")
    options = parser.parse_args()
    refused = {command.upper() for command in options.refuse}

    class ScriptedDTPHandler(DTPHandler):
        def handle_read(self):
            super().handle_read()
            limit = options.drop_after
            if limit is not None and self.receive and self.tot_bytes_received >= limit:
                self._resp = None
                self.cmd_channel.close()

        handle_read_event = handle_read  # the base class aliases its own method

        def close(self):
            if (options.late_stor_reply and self.receive and self._resp
                    and self._resp[0].startswith("226")):
                self._resp = (options.late_stor_reply, self._resp[1])
            super().close()

    class ScriptedHandler(FTPHandler):
        dtp_handler = ScriptedDTPHandler
        permit_foreign_addresses = False
        auth_failed_timeout = 0.1  # keep refused logins quick

        def pre_process_command(self, line, cmd, arg):
            if cmd in refused and self.authenticated:
                text = "Refused by the test server."
                if options.long_reply and cmd == "RMD":
                    text = "x" * options.long_reply
                self.respond("550 " + text)
                return
            if options.endless_tree and self.authenticated and cmd == "CWD":
                self.respond('250 "%s" is the current directory.' % self.fs.cwd)
                return
            super().pre_process_command(line, cmd, arg)

        def ftp_LIST(self, path):
            if options.endless_tree:
                listing = b"drwxr-xr-x 2 owner group 4096 Jan 01 12:00 d\r\n"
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
    logging.basicConfig(level=logging.CRITICAL)
    server = FTPServer((options.host, 0), ScriptedHandler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
