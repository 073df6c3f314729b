#!/usr/bin/env python3
"""Small peers for the TLS tests, each on 127.0.0.1 and the given port.

  tls_peers.py silent PORT
      accepts connections and never sends a byte (a handshake that gets no
      answer)
  tls_peers.py relay PORT TARGET_PORT
      a tunnel like a proxy's CONNECT: reads the request head up to its empty
      line, answers "HTTP/1.1 200 Connection established" and then relays
      bytes both ways to 127.0.0.1:TARGET_PORT; each head is logged to
      relay.log in the working folder
  tls_peers.py cut PORT CERT KEY HOW
      TLS: answers one request with a head that promises 100000 bytes, sends
      1000 of them and ends the connection, HOW being notify (close
      notification, then close), close (close without notification) or reset
  tls_peers.py corrupt PORT CERT KEY
      TLS: answers one request with the same head and 1000 bytes in one
      record, and a second record of 1000 bytes with its last byte flipped,
      both in one send, then waits for the client to close
"""
import socket
import ssl
import struct
import sys
import threading


def listen(port):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", port))
    s.listen(16)
    return s


def read_head(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return None
        data += chunk
        if len(data) > 65536:
            return None
    return data


def silent(port):
    server = listen(port)
    held = []
    while True:
        conn, _ = server.accept()
        held.append(conn)


def pump(source, sink):
    try:
        while True:
            chunk = source.recv(65536)
            if not chunk:
                break
            sink.sendall(chunk)
    except OSError:
        pass
    try:
        sink.shutdown(socket.SHUT_WR)
    except OSError:
        pass


def tunnel(conn, target_port):
    head = read_head(conn)
    if head is None:
        conn.close()
        return
    with open("relay.log", "ab") as log:
        log.write(head.split(b"\r\n")[0] + b"\n")
    upstream = socket.create_connection(("127.0.0.1", target_port))
    conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
    t = threading.Thread(target=pump, args=(upstream, conn), daemon=True)
    t.start()
    pump(conn, upstream)
    t.join()
    conn.close()
    upstream.close()


def relay(port, target_port):
    server = listen(port)
    while True:
        conn, _ = server.accept()
        threading.Thread(target=tunnel, args=(conn, target_port), daemon=True).start()


def server_context(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def cut(port, cert, key, how):
    context = server_context(cert, key)
    server = listen(port)
    while True:
        raw, _ = server.accept()
        try:
            conn = context.wrap_socket(raw, server_side=True)
            if read_head(conn) is None:
                conn.close()
                continue
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + b"x" * 1000)
            if how == "notify":
                # The client's own notification is not awaited.
                conn.setblocking(False)
                try:
                    conn.unwrap()
                except (OSError, ssl.SSLError):
                    pass
                conn.close()
            elif how == "reset":
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                conn.close()
            else:
                # The socket's own shutdown, without a close notification.
                conn.shutdown(socket.SHUT_RDWR)
                conn.close()
        except (OSError, ssl.SSLError):
            raw.close()


def corrupt(port, cert, key):
    context = server_context(cert, key)
    server = listen(port)
    while True:
        raw, _ = server.accept()
        try:
            # The records are made in memory, so that the second one can be
            # damaged before it is sent.
            incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
            conn = context.wrap_bio(incoming, outgoing, server_side=True)

            def exchange():
                raw.sendall(outgoing.read())
                chunk = raw.recv(65536)
                if not chunk:
                    raise OSError("the client closed")
                incoming.write(chunk)

            while True:
                try:
                    conn.do_handshake()
                    break
                except ssl.SSLWantReadError:
                    exchange()
            head = b""
            while b"\r\n\r\n" not in head:
                try:
                    head += conn.read(4096)
                except ssl.SSLWantReadError:
                    exchange()
            conn.write(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + b"x" * 1000)
            good = outgoing.read()
            conn.write(b"y" * 1000)
            bad = bytearray(outgoing.read())
            bad[-1] ^= 1
            raw.sendall(good + bytes(bad))
            while raw.recv(65536):
                pass
        except (OSError, ssl.SSLError):
            pass
        raw.close()


def main():
    kind, port = sys.argv[1], int(sys.argv[2])
    if kind == "silent":
        silent(port)
    elif kind == "relay":
        relay(port, int(sys.argv[3]))
    elif kind == "cut":
        cut(port, sys.argv[3], sys.argv[4], sys.argv[5])
    elif kind == "corrupt":
        corrupt(port, sys.argv[3], sys.argv[4])
    else:
        sys.exit("tls_peers.py: unknown kind " + kind)


if __name__ == "__main__":
    main()
