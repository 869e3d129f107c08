#!/usr/bin/env python3
"""Installs packed archives through the graphical wizard, as a person would.

Runs under a virtual X server (xvfb-run) and drives the real windows with
real key presses and mouse clicks (xdotool). The wizard publishes which page
or dialog it shows in the window property _SFXWIZARD_PAGE (the template
number) and a message box's text in _SFXWIZARD_TEXT; the script waits for
those and for windows to appear, never for a fixed time. Every page and box
is saved as a PNG under the work folder and checked not to be blank.

Exit status: 0 passed, 1 failed, 77 skipped (no xvfb-run or X tools).
"""

import os
import shutil
import sys
import time

from wizard_driver import (DIALOG_OVERWRITE, EXIT_CANCELLED, PAGE_DIR, PAGE_FIN, PAGE_LIC, PAGE_PWD, PAGE_RUN, Failure,
                           Session, answer_box, click, environment_with_opener, geometry, keys, main_under_xvfb, pack,
                           run, same_tree, type_text, wait_for, wait_page, wait_window, windows_of, write_tree)

TEXT_WRONG_PASSWORD = "Wrong password."
TEXT_CREATE_DIR = "The target directory does not exist. Do you want to create it?"
TEXT_ABORTED = ("You have aborted the decompression process. "
                "The archive is not completely extracted.")


class DialogUnits:
    """Recovers the dialog font's character size from the wizard window's
    size (the sheet is as large as its largest page, 275 or 277 x 151 units,
    with margins of 7, a gap of 5 above the buttons, buttons 14 high), to
    click on controls at their template positions."""

    def __init__(self, window):
        _, _, width, height = geometry(window)
        self.cx = next((cx for cx in range(2, 40) for page in (275, 277)
                        if self._x(page, cx) + 2 * self._x(7, cx) == width), None)
        self.cy = next((cy for cy in range(2, 60)
                        if sum(self._y(n, cy) for n in (7, 151, 5, 7, 14, 7)) == height), None)
        if self.cx is None or self.cy is None:
            raise Failure(f"cannot tell the dialog units from a {width}x{height} wizard")
        self.width, self.height = width, height

    @staticmethod
    def _x(n, cx):
        return (n * cx + 2) // 4

    @staticmethod
    def _y(n, cy):
        return (n * cy + 4) // 8

    def page_point(self, x, y):
        """Window pixel of a point given in page dialog units."""
        return self._x(7, self.cx) + self._x(x, self.cx), self._y(7, self.cy) + self._y(y, self.cy)

    def cancel_button(self):
        return (self.width - self._x(7, self.cx) - self._x(25, self.cx),
                self.height - self._y(7, self.cy) - self._y(7, self.cy))


def install_with_password_licence_and_autorun(s, sfxpack, env):
    """Wrong then right password, the licence accepted with a click, a typed
    directory that does not exist and the create question, the finish page
    whose auto-run opens the extracted readme."""
    source = os.path.join(s.work, "demo-src")
    write_tree(source, {"readme.txt": b"Read me first.\n", "bin/tool.sh": b"#!/bin/sh\necho tool\n",
                        "doc/manual.txt": b"A manual.\n" * 200})
    licence = os.path.join(s.work, "licence.txt")
    with open(licence, "w") as f:
        f.write("Terms of use.\n" + "Clause of the licence that goes on.\n" * 60)
    password_file = os.path.join(s.work, "password.txt")
    with open(password_file, "w") as f:
        f.write("open sesame\n")
    archive = pack(sfxpack, source, os.path.join(s.work, "demo-setup"), "--title", "GUI Demo",
                   "--target-dir", os.path.join(s.work, "unused"), "--licence", licence,
                   "--password-file", password_file, "--autorun", "readme.txt")
    target = os.path.join(s.work, "typed", "deeper", "Demo")

    s.start(archive, env)
    wizard = s.wizard_window()
    wait_page(wizard, PAGE_PWD)
    if run("xdotool", "getwindowname", str(wizard)).strip() != "GUI Demo":
        raise Failure("the wizard's title is not the archive's title")
    units = DialogUnits(wizard)
    s.screenshot(wizard, "1-password")

    type_text(wizard, "not the password")
    keys(wizard, "Return")
    answer_box(s, TEXT_WRONG_PASSWORD, "2-wrong-password", "Return")

    # The rejected text is selected: typing replaces it.
    type_text(wizard, "open sesame")
    keys(wizard, "Return")
    wait_page(wizard, PAGE_LIC)
    s.screenshot(wizard, "3-licence")

    click(wizard, *units.page_point(20, 135))  # "I accept the terms..."
    keys(wizard, "Return")
    wait_page(wizard, PAGE_DIR)
    s.screenshot(wizard, "4-directory")

    # Away from the edit and back to it by its label's mnemonic.
    keys(wizard, "Tab")
    keys(wizard, "alt+d")
    keys(wizard, "ctrl+a")
    type_text(wizard, target)
    keys(wizard, "Return")
    answer_box(s, TEXT_CREATE_DIR, "5-create-directory", "Return")  # Yes is the default button

    wait_page(wizard, PAGE_FIN)
    s.screenshot(wizard, "6-finish")
    keys(wizard, "Return")  # Finish, with the auto-run box checked
    s.wait_exit()

    if not same_tree(source, target):
        raise Failure("the extracted tree differs from the packed one")
    with open(env["SFX_TEST_OPENED"]) as f:
        opened = f.read().splitlines()
    if opened != [os.path.join(target, "readme.txt")]:
        raise Failure(f"the auto-run opened {opened}")


def overwrite_yes_then_yes_to_all(s, sfxpack, env):
    """Enter on the directory page goes on, wherever the mouse pointer is.
    Existing files: the first prompt, moved and sized by the user, is
    answered Yes; the second opens where the first was left and is answered
    Yes to All, which overwrites the rest without asking."""
    source = os.path.join(s.work, "overwrite-src")
    write_tree(source, {f"file{i}.txt": f"new content {i}\n".encode() for i in range(4)})
    target = os.path.join(s.work, "overwrite-target")
    write_tree(target, {f"file{i}.txt": f"old {i}\n".encode() for i in range(4)})
    archive = pack(sfxpack, source, os.path.join(s.work, "overwrite-setup"), "--title", "Overwrite Demo",
                   "--target-dir", target)

    s.start(archive, env)
    wizard = s.wizard_window()
    wait_page(wizard, PAGE_DIR)
    # Enter is Next even with the mouse pointer resting on Cancel.
    run("xdotool", "mousemove", "--window", str(wizard), *map(str, DialogUnits(wizard).cancel_button()))
    keys(wizard, "Return")

    prompt = wait_window("SfxDialog")
    wait_page(prompt, DIALOG_OVERWRITE)
    s.screenshot(prompt, "7-overwrite")
    placed = (40, 50, 640, 220)
    run("xdotool", "windowsize", str(prompt), str(placed[2]), str(placed[3]))
    run("xdotool", "windowmove", str(prompt), str(placed[0]), str(placed[1]))
    wait_for("the prompt to take its new place", lambda: geometry(prompt) == placed)
    keys(prompt, "Return")  # Yes has the focus
    wait_for("the first prompt to close", lambda: prompt not in windows_of("SfxDialog"))

    second = wait_window("SfxDialog", known=(prompt,))
    wait_for("the second prompt to open where the first was left", lambda: geometry(second) == placed)
    s.screenshot(second, "8-overwrite-again")
    keys(second, "Tab", "Return")  # Yes to All
    wait_page(wizard, PAGE_FIN)
    if windows_of("SfxDialog"):
        raise Failure("Yes to All still asked about a later file")
    keys(wizard, "Return")
    s.wait_exit()
    if not same_tree(source, target):
        raise Failure("Yes and Yes to All did not overwrite every file")


def cancel_during_a_long_run(s, sfxpack, env):
    """A click on Cancel while many thousand entries are extracted stops the
    run with message 207; the page then offers Restart, and Escape closes
    the wizard."""
    source = os.path.join(s.work, "long-src")
    # Enough entries that the run lasts seconds, long after the click.
    count = 20000
    write_tree(source, {f"d{i // 1000}/f{i}.txt": f"entry {i}\n".encode() for i in range(count)})
    target = os.path.join(s.work, "long-target")
    os.makedirs(target, exist_ok=True)
    archive = pack(sfxpack, source, os.path.join(s.work, "long-setup"), "--title", "Long Demo",
                   "--target-dir", target)

    s.start(archive, env)
    wizard = s.wizard_window()
    wait_page(wizard, PAGE_DIR)
    units = DialogUnits(wizard)
    keys(wizard, "Return")
    wait_page(wizard, PAGE_RUN)
    click(wizard, *units.cancel_button())
    answer_box(s, TEXT_ABORTED, "9-aborted", "Return")
    s.screenshot(wizard, "10-run-failed")
    extracted = sum(len(files) for _, _, files in os.walk(target))
    if extracted >= count:
        raise Failure("the cancelled run extracted every entry")
    keys(wizard, "Escape")
    s.wait_exit(EXIT_CANCELLED)


def double_enter_on_the_first_page(s, sfxpack, env):
    """Enter pressed twice at once on the directory page (the first page,
    its target exists): the second press meets the run under way and is
    refused, the run finishes on its own page, the finish page's Finish
    works and every file is there."""
    source = os.path.join(s.work, "double-src")
    count = 3000
    write_tree(source, {f"d{i // 500}/f{i}.txt": f"entry {i}\n".encode() for i in range(count)})
    target = os.path.join(s.work, "double-target")
    os.makedirs(target, exist_ok=True)
    archive = pack(sfxpack, source, os.path.join(s.work, "double-setup"), "--title", "Double Demo",
                   "--target-dir", target)

    s.start(archive, env)
    wizard = s.wizard_window()
    wait_page(wizard, PAGE_DIR)
    keys(wizard, "Return", "Return")
    wait_page(wizard, PAGE_FIN)
    s.screenshot(wizard, "12-finish-after-double-enter")
    if not same_tree(source, target):
        raise Failure("the finish page shows before every file is extracted")
    keys(wizard, "Return")
    s.wait_exit()


def escape_on_the_overwrite_prompt_aborts(s, sfxpack, env):
    """Escape on the overwrite prompt is its Cancel: the run stops with
    message 207; Alt+B then goes back to the directory page."""
    source = os.path.join(s.work, "escape-src")
    write_tree(source, {"kept.txt": b"new\n"})
    target = os.path.join(s.work, "escape-target")
    write_tree(target, {"kept.txt": b"old\n"})
    archive = pack(sfxpack, source, os.path.join(s.work, "escape-setup"), "--target-dir", target)

    s.start(archive, env)
    wizard = s.wizard_window()
    wait_page(wizard, PAGE_DIR)
    keys(wizard, "Return")
    prompt = wait_window("SfxDialog")
    keys(prompt, "Escape")
    answer_box(s, TEXT_ABORTED, "11-prompt-escaped", "Return")
    with open(os.path.join(target, "kept.txt"), "rb") as f:
        if f.read() != b"old\n":
            raise Failure("a cancelled overwrite question still overwrote the file")
    keys(wizard, "alt+b")
    wait_page(wizard, PAGE_DIR)
    keys(wizard, "Escape")
    s.wait_exit(EXIT_CANCELLED)


def inner(args):
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = environment_with_opener(work, '#!/bin/sh\nprintf \'%s\\n\' "$@" >> "$SFX_TEST_OPENED"\n',
                                  SFX_TEST_OPENED=os.path.join(work, "opened.txt"))

    failures = 0
    for scenario in (install_with_password_licence_and_autorun, overwrite_yes_then_yes_to_all,
                     cancel_during_a_long_run, escape_on_the_overwrite_prompt_aborts,
                     double_enter_on_the_first_page):
        session = Session(work)
        started = time.monotonic()
        try:
            scenario(session, args.sfxpack, env)
            print(f"PASS {scenario.__name__} ({time.monotonic() - started:.1f} s)")
        except Failure as error:
            failures += 1
            print(f"FAIL {scenario.__name__}: {error}")
            print(session.stop())
        finally:
            session.stop()
    print(f"screenshots in {os.path.join(work, 'screenshots')}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main_under_xvfb(__file__, __doc__.splitlines()[0], inner, "1024x768x24"))
