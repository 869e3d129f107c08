#!/usr/bin/env python3
"""End to end in a browser: flashimg --dir makes an image of the example
site, a small server replays the responses in it, and headless Chromium
loads the start page. The stylesheet must be applied (computed styles read
through the DevTools protocol), the script run and the images decoded. The
same page served with the stylesheet typed text/html, as the original table
typed it, must come out unstyled: the check sees the fault it guards against.

Usage: browser_site_test.py <flashimg program> <site directory> <screenshot.png>
"""

import base64
import fcntl
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from image_server import ImageServer, read_image

# What examples/site/css/style.css sets, as the browser computes it.
STYLED = {"body background": "rgb(244, 246, 248)", "h1 colour": "rgb(28, 78, 128)", "#status weight": "700"}
PROBE = """JSON.stringify({
  "body background": getComputedStyle(document.body).backgroundColor,
  "h1 colour": getComputedStyle(document.querySelector("h1")).color,
  "#status weight": getComputedStyle(document.getElementById("status")).fontWeight,
  "script": typeof refreshStatus,
  "images": Array.from(document.images).map(i => i.complete && i.naturalWidth > 0),
})"""
DEADLINE = 30


class DevTools:
    """The DevTools protocol over the pipe Chromium opens on fds 3 and 4."""

    def __init__(self, browser_args, user_data):
        commands_read, self._commands = os.pipe()
        self._replies, replies_write = os.pipe()

        def place_pipes():
            # Out of the way first, so that neither lands on the other's number.
            high = [fcntl.fcntl(fd, fcntl.F_DUPFD, 10) for fd in (commands_read, replies_write)]
            os.dup2(high[0], 3)
            os.dup2(high[1], 4)

        self.process = subprocess.Popen(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--remote-debugging-pipe", f"--user-data-dir={user_data}", *browser_args, "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=place_pipes, pass_fds=(3, 4), start_new_session=True)
        os.close(commands_read)
        os.close(replies_write)
        self._buffer = b""
        self._next_id = 0
        self.session = None

    def close(self):
        os.close(self._commands)
        os.close(self._replies)
        # Chromium's helper processes share its process group: end them all.
        for signal_number in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(self.process.pid, signal_number)
                self.process.wait(timeout=10)
                break
            except (ProcessLookupError, subprocess.TimeoutExpired):
                continue
        self.process.wait()

    def _message(self, deadline):
        while b"\0" not in self._buffer:
            if time.monotonic() > deadline:
                raise TimeoutError("no answer from Chromium")
            chunk = os.read(self._replies, 65536)
            if not chunk:
                raise EOFError("Chromium closed its DevTools pipe")
            self._buffer += chunk
        text, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, params=None, session=True, wait_for=None):
        """Sends a command; returns its result, after the event wait_for
        when one is named."""
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self._commands, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + DEADLINE
        result, event_seen = None, wait_for is None
        while result is None or not event_seen:
            reply = self._message(deadline)
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                result = reply.get("result", {})
            elif reply.get("method") == wait_for:
                event_seen = True
        return result


def load(devtools, url):
    devtools.call("Page.navigate", {"url": url}, wait_for="Page.loadEventFired")
    reply = devtools.call("Runtime.evaluate", {"expression": PROBE, "returnByValue": True})
    return json.loads(reply["result"]["value"])


def main():
    program, site, screenshot = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
    failures = []
    with tempfile.TemporaryDirectory(prefix="flashimg-browser-", ignore_cleanup_errors=True) as scratch:
        work = Path(scratch)
        # flashimg writes response files beside the files: use a copy.
        shutil.copytree(site, work / "site", ignore=shutil.ignore_patterns("*.htp"))
        run = subprocess.run([str(program), "--dir", "site", "site.img"], cwd=work, capture_output=True,
                             timeout=60)
        if run.returncode != 0:
            sys.exit(f"flashimg failed ({run.returncode}):\n{run.stdout.decode()}{run.stderr.decode()}")
        responses = read_image((work / "site.img").read_bytes())
        # The fault the check must see: the stylesheet typed as the original
        # table typed it.
        html_typed = dict(responses)
        html_typed["css/style.css"] = responses["css/style.css"].replace(b"Content-type: text/css\r\n",
                                                                         b"Content-type: text/html\r\n")
        assert html_typed["css/style.css"] != responses["css/style.css"]

        devtools = DevTools([], work / "profile")
        try:
            target = devtools.call("Target.createTarget", {"url": "about:blank"}, session=False)
            devtools.session = devtools.call("Target.attachToTarget",
                                             {"targetId": target["targetId"], "flatten": True},
                                             session=False)["sessionId"]
            devtools.call("Page.enable")
            devtools.call("Emulation.setDeviceMetricsOverride",
                          {"width": 640, "height": 400, "deviceScaleFactor": 1, "mobile": False})
            with ImageServer(responses) as server:
                page = load(devtools, server.url("index.html"))
                shot = devtools.call("Page.captureScreenshot", {"format": "png"})
                screenshot.write_bytes(base64.b64decode(shot["data"]))
                requested = list(server.requested)
            with ImageServer(html_typed) as server:
                unstyled = load(devtools, server.url("index.html"))
        finally:
            devtools.close()

    print(f"served from the image: {page}; requested {requested}; screenshot {screenshot}")
    print(f"with the stylesheet typed text/html: {unstyled}")
    for what, wanted in STYLED.items():
        if page[what] != wanted:
            failures.append(f"{what} is {page[what]!r}, the stylesheet sets {wanted!r}")
        if unstyled[what] == wanted:
            failures.append(f"{what} is {wanted!r} even with the stylesheet typed text/html: the check sees nothing")
    if page["script"] != "function":
        failures.append(f"js/status.js did not run: refreshStatus is {page['script']!r}")
    if page["images"] != [True, True]:
        failures.append(f"images not decoded: {page['images']}")
    for name in ("css/style.css", "js/status.js", "img/logo.gif", "img/pump.png"):
        if name not in requested:
            failures.append(f"the browser never asked for {name}")
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
