#!/usr/bin/python3
"""Builds the sample album with the example host and checks it in a real browser.

Runs headless Chromium over the DevTools protocol on a pipe (no network port),
opens every album page under file://, and checks that the pages run without script
errors, that every thumbnail loads with the natural size the album rules give
((picture scaled into the thumbnail box) + 10 for the shadow frame), and that each
link from an album page to a slide page and back resolves. Keeps a screenshot of
the first album page.

Exit 0 on success, 1 on a failed check, 77 when Chromium is missing outside CI.
"""
import argparse
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
         "--disable-component-update", "--no-first-run", "--remote-debugging-pipe",
         "--window-size=1024,900"]


class Browser:
    """Chromium driven through --remote-debugging-pipe: commands on fd 3, replies on fd 4."""

    def __init__(self, executable, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def wire_fds():
            # Copies first: a pipe end may already sit at 3 or 4, where dup2 onto
            # itself would keep its close-on-exec flag.
            reading, writing = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        self.process = subprocess.Popen(
            [executable, *FLAGS, "--user-data-dir=" + profile, "about:blank"],
            # The pipe ends are close-on-exec; only the copies at 3 and 4 reach the
            # browser (close_fds would close those again after wire_fds ran).
            close_fds=False, preexec_fn=wire_fds,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.session = None

    def close(self):
        try:
            self.send("Browser.close", session=False, wait=False)
        except OSError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.monotonic() > deadline:
                raise TimeoutError("the browser did not answer")
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise EOFError("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=True, wait=True, timeout=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        if not wait:
            return None
        deadline = time.monotonic() + timeout
        while True:
            reply = self._read_message(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def wait_event(self, method, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            for i, event in enumerate(self.events):
                if event["method"] == method:
                    return self.events.pop(i)
            self.events.append(self._read_message(deadline))

    def attach(self):
        targets = self.send("Target.getTargets", session=False)["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.send("Target.attachToTarget",
                                 {"targetId": page["targetId"], "flatten": True},
                                 session=False)["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.send(domain + ".enable")

    def open(self, url):
        """Loads url and waits for its load event (which waits for the images)."""
        self.events = [e for e in self.events if e["method"] != "Page.loadEventFired"]
        self.send("Page.navigate", {"url": url})
        self.wait_event("Page.loadEventFired")
        # Scripts that run on load report their errors before this evaluation returns.
        self.evaluate("1")

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError(f"evaluating {expression!r}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def take_errors(self):
        """Script errors, console errors and failed loads since the last call."""
        errors, kept = [], []
        for event in self.events:
            method, params = event["method"], event.get("params", {})
            if method == "Runtime.exceptionThrown":
                errors.append(params["exceptionDetails"].get("exception", {}).get(
                    "description", params["exceptionDetails"].get("text")))
            elif method == "Runtime.consoleAPICalled" and params.get("type") == "error":
                errors.append("console: " + json.dumps(params.get("args")))
            elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
                errors.append("log: " + params["entry"]["text"] + " " + params["entry"].get("url", ""))
            else:
                kept.append(event)
        self.events = kept
        return errors


def scale_to_fit(w, h, bw, bh):
    if w * bh > h * bw:
        return bw, max(1, h * bw // w)
    return max(1, w * bh // h), bh


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--example", required=True, help="the example host program")
    parser.add_argument("--out", required=True, help="folder the album is written to")
    parser.add_argument("--thumb", default="160x120", help="thumbnail box of the example")
    parser.add_argument("--screenshot", required=True)
    args = parser.parse_args()
    box_w, box_h = (int(v) for v in args.thumb.split("x"))

    chromium = find_chromium()
    if not chromium:
        if os.environ.get("CI") == "true":
            print("FAIL: chromium is missing (install the package chromium)")
            return 1
        print("SKIP: chromium is not installed")
        return 77

    shutil.rmtree(args.out, ignore_errors=True)
    subprocess.run([args.example, args.out], check=True, stdout=subprocess.DEVNULL)

    failures = []
    with tempfile.TemporaryDirectory(prefix="album-browser-") as profile:
        browser = Browser(chromium, profile)
        try:
            browser.attach()
            first = "file://" + os.path.abspath(args.out) + "/album0.htm"
            browser.open(first)
            albums = browser.evaluate("albums")
            shot = browser.send("Page.captureScreenshot", {"format": "png"})
            with open(args.screenshot, "wb") as out:
                out.write(base64.b64decode(shot["data"]))
            thumbs_seen = 0
            for album in albums:
                album_url = "file://" + os.path.abspath(args.out) + "/" + album
                browser.open(album_url)
                failures += [f"{album}: {e}" for e in browser.take_errors()]
                cells = browser.evaluate(
                    "Array.from(document.querySelectorAll('a.slide')).map(a => {"
                    " const img = a.querySelector('img');"
                    " return {href: a.href, title: img.title, complete: img.complete,"
                    " width: img.naturalWidth, height: img.naturalHeight, src: img.src}; })")
                if not cells:
                    failures.append(f"{album}: no thumbnails")
                for cell in cells:
                    thumbs_seen += 1
                    size = re.fullmatch(r"(\d+)\*(\d+)", cell["title"])
                    if not size:
                        failures.append(f"{album}: size text {cell['title']!r}")
                        continue
                    tw, th = scale_to_fit(int(size[1]), int(size[2]), box_w, box_h)
                    want = (tw + 10, th + 10)
                    got = (cell["width"], cell["height"])
                    if not cell["complete"] or got != want:
                        failures.append(f"{album}: thumbnail {cell['src']} is {got}, want {want}")
                    browser.open(cell["href"])
                    failures += [f"{cell['href']}: {e}" for e in browser.take_errors()]
                    slide = browser.evaluate(
                        "({loaded: document.getElementById('picture').complete &&"
                        " document.getElementById('picture').naturalWidth > 0,"
                        " width: document.getElementById('picture').naturalWidth,"
                        " back: document.getElementById('back').href, here: location.href})")
                    if slide["here"] != cell["href"]:
                        failures.append(f"{cell['href']}: opened {slide['here']}")
                    if not slide["loaded"] or slide["width"] != int(size[1]):
                        failures.append(f"{cell['href']}: picture not shown at {size[1]} wide")
                    if slide["back"] != album_url:
                        failures.append(f"{cell['href']}: back link {slide['back']}, want {album_url}")
                    browser.open(slide["back"])
                    failures += [f"back to {album}: {e}" for e in browser.take_errors()]
                    if browser.evaluate("location.href") != album_url or \
                            browser.evaluate("document.querySelectorAll('a.slide').length") != len(cells):
                        failures.append(f"{cell['href']}: back link did not lead to {album}")
            print(f"{len(albums)} album pages, {thumbs_seen} thumbnails and slides checked")
        finally:
            browser.close()

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
