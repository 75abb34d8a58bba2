#!/usr/bin/env python3
"""A loopback HTTP relay in front of the update server that keeps the request
documents it passes on: the multipart field "d" of each POST, raw-inflated, one JSON
document per line in the record file. Tests read what a check really sent, while the
real server answers it.

Usage: request_relay.py UPSTREAM_PORT RECORD_FILE
Prints the relay's port on the first line of standard output, then serves until killed.
"""
import re
import socket
import sys
import threading
import zlib

from http_test_support import read_request


def request_document(head, body):
    """The text of the field "d" of a multipart request, inflated; None when absent."""
    match = re.search(rb"(?im)^content-type:.*boundary=([^\r\n;]+)", head)
    if not match:
        return None
    delimiter = b"--" + match.group(1).strip(b'"')
    for part in body.split(delimiter):
        headers, _, data = part.partition(b"\r\n\r\n")
        if b'name="d"' in headers:
            return zlib.decompress(data[:-2] if data.endswith(b"\r\n") else data, -15).decode()
    return None


def relay(connection, upstream_port, record_file, lock):
    with connection:
        head, body = read_request(connection)
        document = request_document(head, body)
        if document is not None:
            with lock, open(record_file, "a", encoding="utf-8") as f:
                f.write(document + "\n")
        with socket.create_connection(("127.0.0.1", upstream_port)) as upstream:
            head = b"\r\n".join(line for line in head.split(b"\r\n") if not line.lower().startswith(b"connection:"))
            upstream.sendall(head + b"\r\nConnection: close\r\n\r\n" + body)
            while True:
                piece = upstream.recv(65536)
                if not piece:
                    break
                connection.sendall(piece)


def main():
    upstream_port, record_file = int(sys.argv[1]), sys.argv[2]
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(5)
    print(listener.getsockname()[1], flush=True)
    lock = threading.Lock()
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=relay, args=(connection, upstream_port, record_file, lock), daemon=True).start()


if __name__ == "__main__":
    main()
