#!/usr/bin/env python3
"""Shows every page of the graphical wizard at 96, 144 and 192 DPI and checks
that it is scaled and that no text is cut.

One virtual X server with a 2560 x 1600 screen; before each wizard starts,
the X resource Xft.dpi is set on the root window, as xrdb would. Each run
installs the same archive (password, licence, an existing file, so that the
overwrite prompt opens over the run page) with key presses and clicks, and
saves every page and the prompt as a PNG. The wizard publishes where it
draws its texts (_SFXWIZARD_LAYOUT: the page, the banner, the buttons, each
visible control's box); the pixels are then checked against those boxes:

- the window is as much larger than at 96 DPI as the scale says, within 10 %;
- every box lies inside the window, and no two boxes overlap;
- no dark pixel (text) lies outside every box: a label wider than its box
  would draw past it;
- a box that holds one line of text and cuts it (an edit, a static text) has
  no text in its last columns: a text that reaches the edge is cut there;
- each such text is wider than at 96 DPI by the scale, within 20 %: the
  font grew with the layout.

The target folder is, where a private mount namespace is permitted, a tmpfs
of 16 TiB, so that the directory page shows a free space of that size.

Exit status: 0 passed, 1 failed, 77 skipped (no xvfb-run or X tools).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from wizard_driver import (DIALOG_OVERWRITE, PAGE_DIR, PAGE_FIN, PAGE_LIC, PAGE_PWD, PAGE_RUN, Failure, Session, click,
                           environment_with_opener, geometry, keys, main_under_xvfb, pack, run, text_property,
                           type_text, wait_page, wait_window, write_tree)

DPI_VALUES = (96, 144, 192)
SCREEN = "2560x1600x24"
PASSWORD = "open sesame"
IDC_LIC_ACCEPT = 1010
# Darker than this is text (black, or the grey of a disabled control); the
# frames of boxes and the etched line are lighter, or lie inside the boxes.
INK_BELOW = 100
# A cut text reaches the last columns of its box (inside an edit's frame).
EDGE_COLUMNS = 2
FRAME = 2
SIZE_TOLERANCE = 0.10
TEXT_TOLERANCE = 0.20


class Box:
    def __init__(self, role, name, kind, need, x, y, w, h):
        # need: the width that the box's one line of text needs, as the
        # wizard measures it with the font it draws with; None for a box
        # whose text wraps or scrolls, or that has none.
        self.role, self.name, self.kind, self.need = role, name, kind, need
        self.x, self.y, self.w, self.h = x, y, w, h

    def __repr__(self):
        return f"{self.role} {self.name} {self.kind} at {self.x},{self.y} {self.w}x{self.h}"

    def overlaps(self, other):
        return (self.x < other.x + other.w and other.x < self.x + self.w and
                self.y < other.y + other.h and other.y < self.y + self.h)


def layout(window):
    """The boxes that the window says it draws texts in."""
    value = text_property(window, "_SFXWIZARD_LAYOUT")
    if not value:
        raise Failure("the window publishes no layout")
    boxes = []
    for line in value.split("\\n"):
        fields = line.split()
        if not fields:
            continue
        if fields[0] == "control":  # control <id> <kind> <need> x y w h
            need = None if fields[3] == "-" else int(fields[3])
            boxes.append(Box("control", fields[1], fields[2], need, *map(int, fields[4:8])))
        elif fields[0] == "button":  # button <name> x y w h
            boxes.append(Box("button", fields[1], "button", None, *map(int, fields[2:6])))
        else:  # page or banner: x y w h
            boxes.append(Box(fields[0], fields[0], fields[0], None, *map(int, fields[1:5])))
    return boxes


class Picture:
    """A screenshot as grey levels, one byte a pixel."""

    def __init__(self, path):
        data = subprocess.run(["convert", path, "-colorspace", "Gray", "-depth", "8", "pgm:-"],
                              capture_output=True, check=True).stdout
        magic, width, height, maxval, pixels = data.split(maxsplit=4)
        if magic != b"P5" or maxval != b"255":
            raise Failure(f"cannot read {path}")
        self.width, self.height = int(width), int(height)
        self.pixels = pixels[:self.width * self.height]
        # 1 for text, 0 for the rest.
        self.table = bytes(1 if level < INK_BELOW else 0 for level in range(256))

    def ink_row(self, y, x0=0, x1=None):
        x1 = self.width if x1 is None else x1
        return bytearray(self.pixels[y * self.width + x0:y * self.width + x1].translate(self.table))

    def ink_extent(self, box):
        """Left and right column of the text inside a box, or None."""
        left, right = None, None
        for y in range(max(box.y, 0), min(box.y + box.h, self.height)):
            row = self.ink_row(y, box.x, min(box.x + box.w, self.width))
            first = row.find(1)
            if first >= 0:
                last = row.rfind(1)
                left = first if left is None else min(left, first)
                right = last if right is None else max(right, last)
        return None if left is None else (box.x + left, box.x + right)


def check_page(window, shot, boxes):
    """The checks of one page's screenshot; returns what is wrong, and the
    widths of the texts of one-line boxes by their place in the layout."""
    picture = Picture(shot)
    _, _, width, height = geometry(window)
    problems = []
    for box in boxes:
        if box.x < 0 or box.y < 0 or box.x + box.w > width or box.y + box.h > height:
            problems.append(f"{box} reaches outside the {width}x{height} window")
    # Next and Finish share their place, the page holds everything.
    drawn = [b for b in boxes if b.role != "page" and b.name != "finish"]
    for i, a in enumerate(drawn):
        for b in drawn[i + 1:]:
            if a.overlaps(b):
                problems.append(f"{a} overlaps {b}")

    for y in range(picture.height):
        row = picture.ink_row(y)
        for box in drawn:
            if box.y <= y < box.y + box.h:
                start, end = max(box.x, 0), min(box.x + box.w, picture.width)
                row[start:end] = bytes(end - start)
        x = row.find(1)
        if x >= 0:
            problems.append(f"text at {x},{y} lies outside every box")
            break

    widths = {}
    for index, box in enumerate(boxes):
        if box.need is None:
            continue
        if box.need > box.w:
            problems.append(f"the text of {box} needs {box.need} pixels")
        extent = picture.ink_extent(box)
        if extent is None:
            continue
        widths[index] = extent[1] - extent[0] + 1
        if box.kind in ("edit", "static"):
            inner = FRAME if box.kind == "edit" else 0
            edge = Box("edge", "", "", None, box.x + box.w - inner - EDGE_COLUMNS, box.y + inner, EDGE_COLUMNS,
                       box.h - 2 * inner)
            if picture.ink_extent(edge) is not None:
                problems.append(f"the text of {box} reaches its right edge")
    return problems, widths


class Run:
    """One wizard at one DPI value: its window's size, and per page the
    layout and the widths of the one-line texts."""

    def __init__(self, dpi):
        self.dpi = dpi
        self.size = None
        self.pages = {}
        self.problems = []


def shoot(s, run_at, name, window, page):
    wait_page(window, page)
    shot = s.screenshot(window, f"{run_at.dpi}dpi-{name}")
    boxes = layout(window)
    problems, widths = check_page(window, shot, boxes)
    run_at.pages[name] = (boxes, widths)
    run_at.problems += [f"{name}: {problem}" for problem in problems]
    return boxes


def set_xft_dpi(dpi):
    run("xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", f"Xft.dpi:\t{dpi}\n")


def big_target_command(target):
    """The command that runs an archive with the target on a tmpfs of 16 TiB
    in a mount namespace of its own (with the existing file made there), or
    None where such a namespace is not permitted."""
    probe = subprocess.run(["unshare", "-m", "sh", "-c", f"mount -t tmpfs -o size=16t none '{target}'"],
                           capture_output=True)
    if probe.returncode != 0:
        return None
    return ["unshare", "-m", "sh", "-c",
            'mount -t tmpfs -o size=16t none "$1" && echo old > "$1/kept.txt" && exec "$2"', "sh", target]


def walk_every_page(s, archive, target, big_target, env, dpi):
    """Password, licence (accepted with a click on the end of its label),
    directory, the run page under the overwrite prompt, the prompt, finish."""
    run_at = Run(dpi)
    set_xft_dpi(dpi)
    if big_target is None:
        write_tree(target, {"kept.txt": b"old\n"})
    s.start(archive, env, big_target or ())
    wizard = s.wizard_window()
    _, _, width, height = geometry(wizard)
    run_at.size = (width, height)

    shoot(s, run_at, "1-password", wizard, PAGE_PWD)
    type_text(wizard, PASSWORD)
    keys(wizard, "Return")

    boxes = shoot(s, run_at, "2-licence", wizard, PAGE_LIC)
    # A person clicks on the text; its last letters must belong to the button.
    accept = next(b for b in boxes if b.name == str(IDC_LIC_ACCEPT))
    extent = Picture(os.path.join(s.shots, f"{dpi}dpi-2-licence.png")).ink_extent(accept)
    click(wizard, extent[1] - 2, accept.y + accept.h // 2)
    keys(wizard, "Return")

    shoot(s, run_at, "3-directory", wizard, PAGE_DIR)
    keys(wizard, "Return")

    prompt = wait_window("SfxDialog")
    wait_page(prompt, DIALOG_OVERWRITE)
    # Out of the way of the run page, as a person would drag it.
    run("xdotool", "windowmove", "--sync", str(prompt), "0", "0")
    shoot(s, run_at, "4-run", wizard, PAGE_RUN)
    shoot(s, run_at, "5-overwrite", prompt, DIALOG_OVERWRITE)
    keys(prompt, "Return")  # Yes

    shoot(s, run_at, "6-finish", wizard, PAGE_FIN)
    keys(wizard, "Return")
    s.wait_exit()
    if run_at.problems:
        raise Failure("; ".join(run_at.problems))
    return run_at


def compare_with_96(base, scaled):
    """The window and every one-line text grew by the scale."""
    factor = scaled.dpi / base.dpi
    problems = []
    for axis, at96, now in zip(("width", "height"), base.size, scaled.size):
        if abs(now / at96 - factor) > factor * SIZE_TOLERANCE:
            problems.append(f"the window's {axis} is {now} at {scaled.dpi} DPI and {at96} at 96 DPI, "
                            f"not {factor:g} times")
    for name, (boxes, widths) in scaled.pages.items():
        base_boxes, base_widths = base.pages[name]
        for index, width in widths.items():
            at96 = base_widths.get(index)
            if at96 is None or index >= len(base_boxes) or base_boxes[index].name != boxes[index].name:
                continue
            if abs(width / at96 - factor) > factor * TEXT_TOLERANCE:
                problems.append(f"{name}: the text of {boxes[index]} is {width} pixels wide, {at96} at 96 DPI")
    if problems:
        raise Failure("; ".join(problems))


def inner(args):
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    source = os.path.join(work, "src")
    write_tree(source, {"kept.txt": b"new\n", "doc/readme.txt": b"Read me.\n"})
    licence = os.path.join(work, "licence.txt")
    with open(licence, "w") as f:
        f.write("Terms of use.\n" + "Clause of the licence that goes on.\n" * 40)
    password_file = os.path.join(work, "password.txt")
    with open(password_file, "w") as f:
        f.write(PASSWORD + "\n")
    # A short path, which the finish page's field holds whole; a longer one
    # would scroll in it.
    short = tempfile.mkdtemp(prefix="sfx-dpi-", dir="/tmp")
    try:
        return walk_at_every_dpi(args.sfxpack, work, source, licence, password_file, os.path.join(short, "target"))
    finally:
        shutil.rmtree(short, ignore_errors=True)


def walk_at_every_dpi(sfxpack, work, source, licence, password_file, target):
    os.makedirs(target)
    archive = pack(sfxpack, source, os.path.join(work, "setup"), "--title", "Scaled Demo", "--target-dir",
                   target, "--licence", licence, "--password-file", password_file, "--autorun", "doc/readme.txt")
    big_target = big_target_command(target)
    if big_target is None:
        print("no private mount namespace: the directory page shows this disk's free space")
    # The finish page's auto-run opens the readme with a program that does
    # nothing.
    env = environment_with_opener(work, "#!/bin/sh\nexit 0\n")

    runs = []
    failures = 0
    for dpi in DPI_VALUES:
        session = Session(work)
        started = time.monotonic()
        try:
            runs.append(walk_every_page(session, archive, target, big_target, env, dpi))
            if dpi != DPI_VALUES[0]:
                compare_with_96(runs[0], runs[-1])
            print(f"PASS every page at {dpi} DPI, {runs[-1].size[0]}x{runs[-1].size[1]} "
                  f"({time.monotonic() - started:.1f} s)")
        except Failure as error:
            failures += 1
            print(f"FAIL at {dpi} DPI: {error}")
            print(session.stop())
            if dpi == DPI_VALUES[0]:
                break  # nothing to compare with
        finally:
            session.stop()
    print(f"screenshots in {os.path.join(work, 'screenshots')}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main_under_xvfb(__file__, __doc__.splitlines()[0], inner, SCREEN))
