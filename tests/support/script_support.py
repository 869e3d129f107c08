"""What the test scripts share: their failure, their exit statuses and a
virtual X server."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

SKIP = 77


class Failure(Exception):
    pass


def run_main(main):
    """Runs a script's main: its return value is the exit status (0 passed,
    77 skipped); a Failure is reported and is exit status 1."""
    try:
        sys.exit(main())
    except Failure as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)


def fresh_work_folder(path):
    """An empty folder of its own inside `path`, which is emptied first."""
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return tempfile.mkdtemp(dir=path)


def start_xvfb(stopped=False):
    """A running Xvfb on a display of its own choosing, and its display name;
    (None, None) without Xvfb. With `stopped` the server is stopped
    (SIGSTOP) at once: its socket still takes connections, but nothing
    answers them. Give it back to stop_xvfb."""
    if shutil.which("Xvfb") is None:
        return None, None
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as display_pipe:
        number = display_pipe.readline().strip()
    if not number:
        server.kill()
        server.wait()
        return None, None
    if stopped:
        server.send_signal(signal.SIGSTOP)
    return server, f":{number}"


def stop_xvfb(server):
    server.send_signal(signal.SIGCONT)
    server.terminate()
    server.wait()
