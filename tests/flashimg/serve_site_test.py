#!/usr/bin/env python3
"""End to end: flashimg builds an image of a site, a small server serves the
responses in it unchanged (as the embedded server does, found by name), and
curl fetches every listed file; status, Content-type, Content-length and the
body bytes must be those of the file.

Usage: serve_site_test.py <flashimg program> <site directory with files.lst>
"""

import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from image_server import ImageServer, read_image

# The types of docs/flashimg.md's table that the example site uses.
CONTENT_TYPES = {
    "txt": "text/plain", "gif": "image/gif", "jpg": "image/jpeg", "png": "image/png",
    "js": "application/x-javascript", "css": "text/css", "html": "text/html",
}


def expected_content_type(name):
    final = name.rsplit("/", 1)[-1]
    extension = final.rsplit(".", 1)[1].lower() if "." in final else None
    return CONTENT_TYPES.get(extension, "text/html")


def listed_names(list_file):
    names = []
    for raw in list_file.read_bytes().splitlines(keepends=True):
        if raw[:1] in (b" ", b"*") or len(raw) <= 3:
            continue
        name = raw.split(b"\r")[0].split(b"\n")[0]
        if name:
            names.append(name.decode())
    return names


def fetch(port, name, work):
    headers, body = work / "headers", work / "body"
    subprocess.run(["curl", "--silent", "--show-error", "--max-time", "10",
                    "--dump-header", str(headers), "--output", str(body),
                    f"http://127.0.0.1:{port}/{name}"], check=True, timeout=30)
    lines = headers.read_bytes().decode("latin-1").split("\r\n")
    fields = {}
    for line in lines[1:]:
        if line:
            key, value = line.split(":", 1)
            fields[key.strip().lower()] = value.strip()
    return lines[0], fields, body.read_bytes()


def main():
    program, site = Path(sys.argv[1]), Path(sys.argv[2])
    failures = []
    with tempfile.TemporaryDirectory(prefix="flashimg-e2e-") as scratch:
        work = Path(scratch)
        # flashimg writes response files beside the listed files: use a copy.
        copy = work / "site"
        shutil.copytree(site, copy, ignore=shutil.ignore_patterns("*.htp"))
        run = subprocess.run([str(program), "files.lst", "../site.img"], cwd=copy,
                             capture_output=True, timeout=60)
        if run.returncode != 0:
            sys.exit(f"flashimg failed ({run.returncode}):\n{run.stdout.decode()}")

        names = listed_names(copy / "files.lst")
        responses = read_image((work / "site.img").read_bytes())
        assert sorted(responses) == sorted(names), (sorted(responses), names)

        with ImageServer(responses) as server:
            for name in names:
                content = (site / name).read_bytes()
                status, fields, body = fetch(server.port, name, work)
                checks = {
                    "status": (status, "HTTP/1.1 200 OK"),
                    "content-type": (fields.get("content-type"), expected_content_type(name)),
                    "content-length": (fields.get("content-length"), str(len(content))),
                    "x-powered-by": (fields.get("x-powered-by"), "HTTP Server By Halvenor Version 1.1.0"),
                    "body": (body == content, True),
                }
                for what, (got, wanted) in checks.items():
                    if got != wanted:
                        failures.append(f"{name}: {what} is {got!r}, expected {wanted!r}")
                print(f"{name}: {status}, {fields.get('content-type')}, {len(body)} bytes")
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
