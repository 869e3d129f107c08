#!/usr/bin/env python3
"""The stub needs nothing but the C library.

1. `readelf -d` of the stub names no library beyond libc, libm and the loader.
2. In a private mount namespace whose system library folder holds only those
   three, a packed archive installs with piped answers: once without a
   display, once with DISPLAY set to a running Xvfb, where the graphical
   module cannot load its X libraries and the terminal wizard takes over
   after one line on standard error.

Needs root (unshare -m); exit status 0 passed, 1 failed, 77 skipped (no
readelf, unshare not permitted, or no Xvfb for the second run).
"""

import argparse
import filecmp
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from script_support import SKIP, Failure, fresh_work_folder, run_main, start_xvfb, stop_xvfb  # noqa: E402

ALLOWED = {"libc.so.6", "libm.so.6"}
PASSWORD = "s3cret-pw"


def needed_libraries(program):
    out = subprocess.run(["readelf", "-d", program], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def check_dependencies(stub):
    needed = needed_libraries(stub)
    extra = [n for n in needed if n not in ALLOWED and not n.startswith("ld-linux")]
    if "libc.so.6" not in needed or extra:
        raise Failure(f"the stub needs {needed}; only libc, libm and the loader are allowed")


def system_libraries(stub):
    """The real paths of the loader, libc and libm, as the stub finds them."""
    out = subprocess.run(["ldd", stub], capture_output=True, text=True, check=True).stdout
    libc = re.search(r"libc\.so\.6 => (\S+)", out).group(1)
    loader = re.search(r"^\s*(/\S*ld-linux\S*)", out, re.M).group(1)
    folder = os.path.dirname(os.path.realpath(libc))
    return folder, [os.path.realpath(libc), os.path.realpath(loader), os.path.join(folder, "libm.so.6")]


def unshare_works():
    try:
        return subprocess.run(["unshare", "-m", "--propagation", "private", "true"],
                              capture_output=True).returncode == 0
    except FileNotFoundError:
        return False


def install_hidden(archive, lib_folder, minimal, target, display):
    """Runs the archive with piped answers in a namespace that shows only the
    minimal library folder; returns its exit status and standard error."""
    answers = "\n".join([PASSWORD, "", "1", "", target, "", "", "", ""]) + "\n"
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    if display:
        env["DISPLAY"] = display
    script = 'mount --bind "$1" "$2" && exec "$3"'
    result = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh",
                             minimal, lib_folder, archive],
                            input=answers, capture_output=True, text=True, env=env, timeout=60)
    return result.returncode, result.stderr


def same_tree(left, right):
    comparison = filecmp.dircmp(left, right)
    if comparison.left_only or comparison.right_only or comparison.diff_files or comparison.funny_files:
        return False
    return all(same_tree(os.path.join(left, d), os.path.join(right, d)) for d in comparison.common_dirs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sfxpack", required=True)
    parser.add_argument("--stub", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()

    if shutil.which("readelf") is None:
        print("skipped: readelf is not installed")
        return SKIP
    check_dependencies(args.stub)
    if not unshare_works():
        print("skipped: a private mount namespace is not permitted here")
        return SKIP

    work = fresh_work_folder(args.work)
    source = os.path.join(work, "source")
    os.makedirs(os.path.join(source, "docs"))
    with open(os.path.join(source, "readme.txt"), "w") as f:
        f.write("hello\n")
    with open(os.path.join(source, "docs", "guide.txt"), "w") as f:
        f.write("x" * 5000)
    with open(os.path.join(work, "licence.txt"), "w") as f:
        f.write("Licence terms.\n")
    with open(os.path.join(work, "pw"), "w") as f:
        f.write(PASSWORD + "\n")
    archive = os.path.join(work, "setup")
    subprocess.run([args.sfxpack, "--title", "Hidden", "--licence", os.path.join(work, "licence.txt"),
                    "--password-file", os.path.join(work, "pw"), "--stub", args.stub, "-o", archive, source],
                   check=True)

    lib_folder, libraries = system_libraries(args.stub)
    minimal = os.path.join(work, "minlib")
    os.makedirs(minimal)
    for library in libraries:
        shutil.copy(library, os.path.join(minimal, os.path.basename(library)))
    # The loader is asked for by its link name (ld-linux-x86-64.so.2).
    loader_name = os.path.basename(re.search(r"ld-linux[^/]*$", libraries[1]).group(0))
    if not os.path.exists(os.path.join(minimal, loader_name)):
        shutil.copy(libraries[1], os.path.join(minimal, loader_name))

    server, display = start_xvfb()
    try:
        cases = [("no display", None)] + ([("display " + display, display)] if display else [])
        for name, case_display in cases:
            target = os.path.join(work, "target-" + ("x" if case_display else "none"))
            status, stderr = install_hidden(archive, lib_folder, minimal, target, case_display)
            if status != 0 or not same_tree(source, target):
                raise Failure(f"{name}: exit status {status}, tree {'equal' if os.path.isdir(target) else 'missing'}; "
                              f"stderr: {stderr}")
            lines = stderr.splitlines()
            if case_display:
                if len(lines) != 1 or "no graphical wizard" not in lines[0] or "libX" not in lines[0]:
                    raise Failure(f"{name}: expected one line naming the missing X library, got {lines}")
            elif lines:
                raise Failure(f"{name}: expected nothing on standard error, got {lines}")
            print(f"ok: {name}")
    finally:
        if server is not None:
            stop_xvfb(server)
    if display is None:
        print("skipped: no Xvfb for the run with a display")
        return SKIP
    return 0


if __name__ == "__main__":
    run_main(main)
