"""Reads a flash image the way the embedded server does and serves its
responses unchanged on loopback, one request per connection; a name that is
not in the image gets 404. Shared by the end-to-end tests of this folder."""

import socket
import struct
import threading


def read_image(image):
    """Maps each name to its stored response."""
    magic, size, count, table = struct.unpack_from(">4sIII", image, 0)
    assert magic == b"KTZ1", magic
    assert size == len(image), (size, len(image))
    names = image[17:table].split(b"\0")[:count]
    responses = {}
    for index, name in enumerate(names):
        offset, length, _type_code = struct.unpack_from(">II4s", image, table + 12 * index)
        responses[name.decode()] = image[offset:offset + length]
    return responses


class ImageServer:
    """Serves responses on 127.0.0.1 from a thread; use as a context manager."""

    def __init__(self, responses):
        self.responses = responses
        self.requested = []
        self._server = socket.create_server(("127.0.0.1", 0))
        self._server.settimeout(0.2)
        self.port = self._server.getsockname()[1]
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._serve, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *_):
        self._stop.set()
        self._thread.join(timeout=5)
        self._server.close()

    def url(self, name):
        return f"http://127.0.0.1:{self.port}/{name}"

    def _serve(self):
        while not self._stop.is_set():
            try:
                connection, _ = self._server.accept()
            except socket.timeout:
                continue
            with connection:
                connection.settimeout(5)
                request = b""
                try:
                    while b"\r\n\r\n" not in request:
                        chunk = connection.recv(4096)
                        if not chunk:
                            break
                        request += chunk
                    path = request.split(b" ")[1].decode() if request.count(b" ") >= 2 else "/"
                    name = path.lstrip("/").split("?")[0]
                    self.requested.append(name)
                    response = self.responses.get(name)
                    if response is None:
                        response = b"HTTP/1.1 404 Not Found\r\nContent-length: 0\r\nConnection: close\r\n\r\n"
                    connection.sendall(response)
                except OSError:
                    pass
