"""Driving the graphical wizard under a virtual X server, as a person would:
real key presses and clicks (xdotool), windows and the wizard's published
state found with bounded polling, never by waiting a fixed time, and
screenshots (ImageMagick). Shared by the graphical tests.
"""

import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import time

SKIP = 77
WAIT_SECONDS = 20.0
POLL_SECONDS = 0.02
TOOLS = ("xvfb-run", "xdotool", "xprop", "import", "convert")

PAGE_PWD, PAGE_LIC, PAGE_DIR, PAGE_RUN, PAGE_FIN, DIALOG_OVERWRITE = 129, 130, 131, 132, 133, 135
# The exit statuses of sfxwizard: the wizard finished, or it was cancelled.
EXIT_FINISHED, EXIT_CANCELLED = 0, 2

def wizard_environment(**values):
    """The environment for a wizard under the test's X server: the caller's,
    without what would send it elsewhere (Wayland) or change its scale, with
    `values` added. HOME stays: the X server's cookie may be found through it."""
    env = dict(os.environ, **values)
    for name in ("WAYLAND_DISPLAY", "GDK_SCALE", "QT_SCALE_FACTOR"):
        env.pop(name, None)
    return env


def environment_with_opener(work, script, **values):
    """wizard_environment(**values) with an xdg-open of the test's own (the
    shell script `script`) first on PATH, for the finish page's auto-run."""
    fake_bin = os.path.join(work, "bin")
    os.makedirs(fake_bin)
    opener = os.path.join(fake_bin, "xdg-open")
    with open(opener, "w") as f:
        f.write(script)
    os.chmod(opener, 0o755)
    return wizard_environment(PATH=fake_bin + os.pathsep + os.environ.get("PATH", ""), **values)


class Failure(Exception):
    pass


def run(*args, check=True):
    result = subprocess.run(args, capture_output=True, text=True)
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout


def wait_for(what, probe, seconds=WAIT_SECONDS):
    """Polls probe() until it returns something true, within a bounded time."""
    deadline = time.monotonic() + seconds
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(POLL_SECONDS)


def windows_of(window_class):
    out = run("xdotool", "search", "--onlyvisible", "--class", f"^{window_class}$", check=False)
    return [int(w) for w in out.split()]


def wait_window(window_class, known=()):
    """A visible window of the class that is not one of `known`."""
    return wait_for(f"a {window_class} window",
                    lambda: next((w for w in windows_of(window_class) if w not in known), None))


def text_property(window, name):
    out = run("xprop", "-id", str(window), name, check=False)
    if " = " not in out:
        return None
    value = out.split(" = ", 1)[1].strip()
    return value[1:-1] if value.startswith('"') else value


def wait_page(window, page):
    wait_for(f"page {page}", lambda: text_property(window, "_SFXWIZARD_PAGE") == str(page))


def geometry(window):
    out = run("xdotool", "getwindowgeometry", "--shell", str(window))
    fields = dict(line.split("=", 1) for line in out.split())
    return int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"])


def focus(window):
    """Gives the window the keyboard, as a click on it would."""
    run("xdotool", "windowfocus", "--sync", str(window))


def keys(window, *names):
    focus(window)
    run("xdotool", "key", "--clearmodifiers", *names)


def type_text(window, text):
    focus(window)
    run("xdotool", "type", "--delay", "5", text)


def click(window, x, y):
    run("xdotool", "mousemove", "--window", str(window), str(x), str(y), "click", "1")


class Session:
    def __init__(self, work):
        self.work = work
        self.shots = os.path.join(work, "screenshots")
        os.makedirs(self.shots, exist_ok=True)
        self.process = None

    def screenshot(self, window, name):
        """Saves the window as a PNG once it has been drawn: a window that
        shows but stays blank (a handful of colours at most) fails."""
        focus(window)
        path = os.path.join(self.shots, name + ".png")

        def drawn():
            run("import", "-window", str(window), path)
            return int(run("convert", path, "-format", "%k", "info:").strip()) >= 8

        wait_for(f"screenshot {name} to show more than a blank window", drawn)
        return path

    def start(self, archive, env, launcher=()):
        """Runs the archive, through `launcher` (a command that ends by
        running its last argument) when given. No input: a wizard that fell
        back to the console ends at once."""
        self.process = subprocess.Popen([*launcher, archive], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)

    def wizard_window(self):
        """The wizard's window, once it shows; fails at once when the wizard
        ended instead (it could not open the display)."""
        def probe():
            if self.process.poll() is not None:
                raise Failure(f"the wizard ended with status {self.process.returncode} before showing a window")
            return next(iter(windows_of("SfxWizard")), None)
        return wait_for("the wizard's window", probe)

    def wait_exit(self, expected=EXIT_FINISHED):
        try:
            code = self.process.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failure("the wizard did not end")
        stderr = self.process.stderr.read().decode(errors="replace")
        self.process = None
        if code != expected:
            raise Failure(f"the wizard ended with status {code}, not {expected}: {stderr}")

    def stop(self):
        """Ends a wizard still running; returns what it wrote to stderr."""
        if self.process is None:
            return ""
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        stderr = self.process.stderr.read().decode(errors="replace")
        self.process = None
        return stderr


def write_tree(root, files):
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def same_tree(source, target):
    comparison = filecmp.dircmp(source, target)
    pending = [comparison]
    while pending:
        c = pending.pop()
        if c.left_only or c.right_only or c.diff_files or c.funny_files:
            return False
        _, mismatch, errors = filecmp.cmpfiles(c.left, c.right, c.common_files, shallow=False)
        if mismatch or errors:
            return False
        pending.extend(c.subdirs.values())
    return True


def answer_box(s, text, shot, *answer):
    """Waits for a message box, checks its text, saves it and answers it."""
    box = wait_window("SfxMessageBox")
    shown = text_property(box, "_SFXWIZARD_TEXT")
    if shown != text:
        raise Failure(f"expected the message {text!r}, the box says {shown!r}")
    s.screenshot(box, shot)
    keys(box, *answer)
    wait_for("the message box to close", lambda: box not in windows_of("SfxMessageBox"))


def pack(sfxpack, source, output, *options):
    run(sfxpack, *options, "-o", output, source)
    return output


def main_under_xvfb(script, description, inner, screen):
    """The command line of a graphical test (--sfxpack, --work): runs
    inner(args) under a virtual X server of its own, which xvfb-run -a puts
    on a free display, with one screen of the size `screen` ("WxHxDEPTH");
    skipped (77) without the X tools."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--sfxpack", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.inner:
        return inner(args)
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed")
        return SKIP
    # -noreset: the server would otherwise reset whenever the last client
    # (a wizard that just ended) disconnects, refusing the next one meanwhile.
    return subprocess.call(["xvfb-run", "-a", "-s", f"-screen 0 {screen} -noreset", sys.executable, script,
                            "--inner", "--sfxpack", args.sfxpack, "--work", args.work])
