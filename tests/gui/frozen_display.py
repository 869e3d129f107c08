#!/usr/bin/env python3
"""A display whose server never answers does not hold the wizard.

Xlib's XOpenDisplay waits for the server's answer without a limit; the
stub gives it three seconds, then says so in one line and runs the
wizard on the terminal. Two servers that take the connection and never
answer:
1. a program that listens on the display's TCP port (127.0.0.1:N) and
   never writes a byte;
2. a stopped Xvfb (SIGSTOP), whose socket still takes connections
   (skipped without Xvfb).
The wizard then runs on the terminal with piped answers: the end of the
input cancels it (exit status 2).

Exit status 0 passed, 1 failed, 77 skipped (no Xvfb: only the first case ran).
"""

import argparse
import os
import socket
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from script_support import SKIP, Failure, fresh_work_folder, run_main, start_xvfb, stop_xvfb  # noqa: E402

LIMIT_LINE = "did not answer within 3 seconds); the wizard runs on the terminal."


def silent_listener():
    """A socket on a free X display port of the loopback address that takes
    connections and never answers; returns it and its display number."""
    for number in range(40, 100):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            listener.bind(("127.0.0.1", 6000 + number))
        except OSError:
            listener.close()
            continue
        listener.listen(8)
        return listener, number
    raise Failure("no free X display port on 127.0.0.1")


def run_with_display(archive, display):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["DISPLAY"] = display
    try:
        return subprocess.run([archive], input="", capture_output=True, text=True, env=env, timeout=40)
    except subprocess.TimeoutExpired:
        raise Failure(f"DISPLAY={display}: the wizard still waited for the display after 40 seconds")


def check(name, result):
    lines = result.stderr.splitlines()
    if result.returncode != 2 or len(lines) != 1 or LIMIT_LINE not in lines[0] or "== Demo ==" not in result.stdout:
        raise Failure(f"{name}: exit status {result.returncode}, stderr {lines}, stdout {result.stdout[:300]!r}")
    print(f"ok: {name}: {lines[0]}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sfxpack", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()

    work = fresh_work_folder(args.work)
    source = os.path.join(work, "source")
    os.makedirs(source)
    with open(os.path.join(source, "readme.txt"), "w") as f:
        f.write("hello\n")
    archive = os.path.join(work, "setup")
    subprocess.run([args.sfxpack, "--title", "Demo", "-o", archive, source], check=True)

    listener, number = silent_listener()
    try:
        check("a listener that never answers", run_with_display(archive, f"127.0.0.1:{number}"))
    finally:
        listener.close()

    server, display = start_xvfb(stopped=True)
    if server is None:
        print("skipped: no Xvfb for the stopped server")
        return SKIP
    try:
        check("a stopped Xvfb", run_with_display(archive, display))
    finally:
        stop_xvfb(server)
    return 0


if __name__ == "__main__":
    run_main(main)
