#!/usr/bin/env python3
"""The stub without /proc (a chroot, a slim container).

/proc/self/exe is how the stub finds its own file, which carries the
archive. Without /proc it takes the path it was started by (AT_EXECFN),
checked to hold the code that runs, and otherwise says that /proc is
needed; it never calls a sound archive damaged.

In a private mount namespace with an empty file system over /proc:
1. a packed archive lists and installs itself, and names itself in its
   messages;
2. started through a descriptor (fexecve: its path is then /dev/fd/N, which
   needs /proc), it says that it cannot find its own file without /proc
   (exit status 4), not that the archive is damaged;
3. set-user-ID to another user, it does not trust the path it was started
   by: the same message.

Needs root (unshare -m); exit status 0 passed, 1 failed, 77 skipped.
"""

import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from script_support import SKIP, Failure, fresh_work_folder, run_main  # noqa: E402

NEEDS_PROC = "cannot find its own file without /proc"
DAMAGED = "Could not load an archive project"


def unshare_works():
    try:
        return subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c",
                               "mount -t tmpfs none /proc"], capture_output=True).returncode == 0
    except FileNotFoundError:
        return False


def without_proc(command, cwd):
    """Runs the command with an empty file system over /proc."""
    script = 'mount -t tmpfs none /proc && test ! -e /proc/self && exec "$@"'
    return subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh"] + command,
                          capture_output=True, text=True, cwd=cwd, timeout=60, stdin=subprocess.DEVNULL)


def expect(name, result, status, stdout_has=None, stderr_has=None, stderr_lacks=DAMAGED):
    if result.returncode != status or (stdout_has and stdout_has not in result.stdout) or \
            (stderr_has and stderr_has not in result.stderr) or stderr_lacks in result.stderr:
        raise Failure(f"{name}: exit status {result.returncode} (expected {status});\n"
                      f"stdout: {result.stdout}\nstderr: {result.stderr}")
    print(f"ok: {name}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sfxpack", required=True)
    parser.add_argument("--stub", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()

    if not unshare_works():
        print("skipped: a private mount namespace is not permitted here")
        return SKIP

    work = fresh_work_folder(args.work)
    os.chmod(work, 0o755)
    source = os.path.join(work, "source")
    os.makedirs(source)
    with open(os.path.join(source, "readme.txt"), "w") as f:
        f.write("hello\n")
    archive = os.path.join(work, "demo-setup")
    subprocess.run([args.sfxpack, "--title", "Demo", "--stub", args.stub, "-o", archive, source], check=True)

    expect("lists itself", without_proc([archive, "--list"], work), 0, stdout_has="readme.txt")
    target = os.path.join(work, "target")
    expect("installs itself", without_proc([archive, "--unattended", "--target", target], work), 0)
    if not os.path.isfile(os.path.join(target, "readme.txt")):
        raise Failure("installs itself: readme.txt is missing")
    # Started by a relative path, it still finds itself, and names itself.
    expect("names itself", without_proc(["./demo-setup", "--target", "relative"], work), 3,
           stderr_has="demo-setup: ")

    by_descriptor = ("import os, sys; fd = os.open(sys.argv[1], os.O_RDONLY); "
                     "os.execve(fd, [sys.argv[1], '--list'], dict(os.environ))")
    expect("started through a descriptor", without_proc([sys.executable, "-c", by_descriptor, archive], work), 4,
           stderr_has=NEEDS_PROC)

    if os.statvfs(work).f_flag & os.ST_NOSUID:
        print("skipped: the set-user-ID run (the work folder's file system ignores set-user-ID)")
        return 0
    privileged = os.path.join(work, "privileged-setup")
    shutil.copy(archive, privileged)
    os.chown(privileged, 65534, 65534)
    os.chmod(privileged, 0o4755)
    expect("set-user-ID to another user", without_proc([privileged, "--list"], work), 4, stderr_has=NEEDS_PROC)
    return 0


if __name__ == "__main__":
    run_main(main)
