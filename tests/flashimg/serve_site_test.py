#!/usr/bin/env python3
"""End to end: flashimg builds an image of a site, a small server serves the
responses in it unchanged (as the embedded server does, found by name), and
curl fetches every listed file; status, Content-type, Content-length and the
body bytes must be those of the file.

Usage: serve_site_test.py <flashimg program> <site directory with files.lst>
"""

import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

CONTENT_TYPES = {
    "txt": "text/plain", "gif": "image/gif", "wav": "audio/wav", "jpg": "image/jpeg",
    "jar": "application/java-archive", "js": "application/x-javascript",
    "swf": "application/x-shockwave-flash", "png": "image/png",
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


def read_image(image):
    """Maps each name to its stored response, read the way the server does."""
    magic, size, count, table = struct.unpack_from(">4sIII", image, 0)
    assert magic == b"KTZ1", magic
    assert size == len(image), (size, len(image))
    names = image[17:table].split(b"\0")[:count]
    responses = {}
    for index, name in enumerate(names):
        offset, length, _type_code = struct.unpack_from(">II4s", image, table + 12 * index)
        responses[name.decode()] = image[offset:offset + length]
    return responses


def serve(server, responses, stop):
    server.settimeout(0.2)
    while not stop.is_set():
        try:
            connection, _ = server.accept()
        except socket.timeout:
            continue
        with connection:
            connection.settimeout(5)
            request = b""
            while b"\r\n\r\n" not in request:
                chunk = connection.recv(4096)
                if not chunk:
                    break
                request += chunk
            path = request.split(b" ")[1].decode() if request.count(b" ") >= 2 else "/"
            response = responses.get(path.lstrip("/"))
            if response is None:
                response = b"HTTP/1.1 404 Not Found\r\nContent-length: 0\r\n\r\n"
            connection.sendall(response)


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

        server = socket.create_server(("127.0.0.1", 0))
        port = server.getsockname()[1]
        stop = threading.Event()
        thread = threading.Thread(target=serve, args=(server, responses, stop), daemon=True)
        thread.start()
        try:
            for name in names:
                content = (site / name).read_bytes()
                status, fields, body = fetch(port, name, work)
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
        finally:
            stop.set()
            thread.join(timeout=5)
            server.close()
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
