#!/usr/bin/env python3
"""Makes a manual page (roff, man macros) from a program's --help text, so
that the help is the one source of both.

Two layouts of help are understood:
- laid out as a manual page (sfxpack, flashimg): section names in capitals
  at the left margin, text indented by four, in OPTIONS an option at four
  and its description at eight, "- " items, and an EXAMPLE section kept as
  it is;
- the GNU layout (the stub): "Usage: PROGRAM ...", paragraphs, headings
  ending in ':' at the left margin, and option lines "  --opt ARG  text"
  whose text goes on in lines indented to its column.

Usage: help-to-man.py --program PROGRAM --name NAME --summary TEXT
                      --version VERSION --output FILE.1
"""

import argparse
import re
import subprocess
import sys


def escape(text):
    """Text of a line: backslashes and hyphens of options escaped, and a line
    that starts with a control character made plain."""
    text = text.replace("\\", "\\e")
    text = re.sub(r"(?<![\w-])-(?=[-\w])", r"\\-", text)
    text = re.sub(r"(?<=\\-)-", r"\\-", text)
    if text[:1] in (".", "'"):
        text = "\\&" + text
    return text


def option_heading(entry):
    """'-o, --output OUTPUT' -> bold option names, italic arguments."""
    parts = []
    for alternative in entry.split(", "):
        words = alternative.split(" ")
        rendered = "\\fB" + escape(words[0]) + "\\fR"
        rest = " ".join(words[1:])
        if rest:
            rendered += " \\fI" + escape(rest) + "\\fR"
        parts.append(rendered)
    return ", ".join(parts)


class Page:
    def __init__(self):
        self.lines = []
        self.in_paragraph = False

    def macro(self, line):
        self.lines.append(line)
        self.in_paragraph = False

    def text(self, line):
        self.lines.append(escape(line.strip()))
        self.in_paragraph = True

    def paragraph_break(self):
        if self.in_paragraph:
            self.macro(".PP")


def manual_layout(help_lines, page):
    section = None
    for line in help_lines:
        stripped = line.strip()
        indent = len(line) - len(line.lstrip(" "))
        if not stripped:
            if section == "EXAMPLE":
                page.lines.append("")
            else:
                page.paragraph_break()
            continue
        if indent == 0 and stripped.upper() == stripped and re.match(r"^[A-Z][A-Z ]*$", stripped):
            if section == "EXAMPLE":
                page.macro(".fi")
            section = stripped
            page.macro(f".SH {section}")
            if section == "EXAMPLE":
                page.macro(".nf")
                page.macro(".RS 4")
            continue
        if section == "NAME":
            name, _, summary = stripped.partition(" - ")
            page.lines.append(f"{escape(name)} \\- {escape(summary)}")
            continue
        if section == "SYNOPSIS":
            page.lines.append(escape(stripped))
            page.macro(".br")
            continue
        if section == "EXAMPLE":
            page.lines.append(escape(line[4:] if indent >= 4 else stripped))
            continue
        if indent == 4 and stripped.startswith("-") and section == "OPTIONS":
            page.macro(".TP")
            page.lines.append(option_heading(stripped))
            page.in_paragraph = True
            continue
        if indent == 4 and stripped.startswith("- "):
            page.macro(".IP \\(bu 2")
            page.text(stripped[2:])
            continue
        if indent == 8 and page.lines and page.lines[-1] == ".PP" and section == "OPTIONS":
            # A second paragraph of an option's description.
            page.lines[-1] = ".IP"
        elif indent == 4 and page.lines and page.lines[-1].startswith(".IP \\(bu") is False and \
                any(l.startswith(".IP \\(bu") for l in page.lines[-3:]) and not page.in_paragraph:
            page.macro(".PP")
        page.text(stripped)
    if section == "EXAMPLE":
        page.macro(".fi")


def gnu_layout(help_lines, page, name, summary):
    page.macro(".SH NAME")
    page.lines.append(f"{escape(name)} \\- {escape(summary)}")
    usage = help_lines[0]
    page.macro(".SH SYNOPSIS")
    page.lines.append(escape(usage.split(":", 1)[1].strip()))
    page.macro(".SH DESCRIPTION")
    in_options = False
    option_column = None
    for line in help_lines[1:]:
        stripped = line.strip()
        indent = len(line) - len(line.lstrip(" "))
        if not stripped:
            page.paragraph_break()
            option_column = None
            continue
        if indent == 0 and stripped.endswith(":") and len(stripped) < 60:
            if not in_options:
                page.macro(".SH OPTIONS")
                in_options = True
            page.macro(f".SS {escape(stripped[:-1])}")
            continue
        match = re.match(r"^( +)(-\S*(?:, -\S+)*(?: [A-Z][A-Z]*)?)( {2,})(.*)$", line)
        if match and line.lstrip().startswith("-"):
            option_column = len(match.group(1)) + len(match.group(2)) + len(match.group(3))
            page.macro(".TP")
            page.lines.append(option_heading(match.group(2)))
            page.text(match.group(4))
            continue
        if option_column is not None and indent >= option_column:
            page.text(stripped)
            continue
        if option_column is not None:
            page.macro(".PP")
            option_column = None
        page.text(stripped)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--summary", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--output", required=True)
    arguments = parser.parse_args()

    run = subprocess.run([arguments.program, "--help"], capture_output=True, timeout=60,
                         stdin=subprocess.DEVNULL)
    if run.returncode != 0:
        sys.exit(f"{arguments.program} --help exited with {run.returncode}: {run.stderr.decode()}")
    help_lines = run.stdout.decode("utf-8").rstrip("\n").split("\n")

    page = Page()
    title = arguments.name.upper()
    page.lines.append(f'.TH {title} 1 "" "{arguments.name} {arguments.version}" "User Commands"')
    if help_lines[0] == "NAME":
        manual_layout(help_lines, page)
    elif help_lines[0].startswith("Usage:"):
        gnu_layout(help_lines, page, arguments.name, arguments.summary)
    else:
        sys.exit(f"{arguments.program} --help: neither a manual layout nor a usage line: {help_lines[0]!r}")
    # Paragraph macros that end the page or stand twice say nothing.
    lines = []
    for line in page.lines:
        if line == ".PP" and lines and lines[-1] in (".PP", ".TP", ".IP") or (line == ".PP" and lines and lines[-1].startswith(".S")):
            continue
        lines.append(line)
    while lines and lines[-1] in (".PP", ".br"):
        lines.pop()
    with open(arguments.output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
