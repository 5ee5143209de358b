#!/usr/bin/env python3
"""A scripted mail server for the e-mail tests, on 127.0.0.1 and a free port.

  smtp_peer.py LOG [CERT KEY]

Without CERT it offers no STARTTLS; with it, STARTTLS with that certificate
(a failed handshake is logged as "HANDSHAKE FAILED" and ends the session).
It announces AUTH PLAIN LOGIN, accepts any login and any message, and logs
every line it receives (after STARTTLS too). Prints "PORT <n>" once
listening; serves one session after another until stdin closes.
"""
import socket, ssl, sys, threading

log_name = sys.argv[1]
cert = sys.argv[2:4] if len(sys.argv) >= 4 else None
log = open(log_name, "w")


def note(text):
    log.write(text + "\n")
    log.flush()


def session(conn):
    f = conn.makefile("rb")

    def send(line):
        conn.sendall((line + "\r\n").encode())

    send("220 scripted ESMTP")
    in_data = False
    while True:
        raw = f.readline()
        if not raw:
            return
        line = raw.decode(errors="replace").rstrip("\r\n")
        if in_data:
            if line == ".":
                in_data = False
                note("END OF DATA")
                send("250 accepted")
            continue
        note(line)
        verb = line.split(" ")[0].upper()
        if verb == "EHLO":
            lines = ["250-scripted"]
            if cert:
                lines.append("250-STARTTLS")
            lines += ["250-AUTH PLAIN LOGIN", "250 8BITMIME"]
            for l in lines:
                send(l)
        elif verb == "STARTTLS" and cert:
            send("220 go ahead")
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.load_cert_chain(*cert)
            try:
                conn = ctx.wrap_socket(conn, server_side=True)
            except (ssl.SSLError, OSError):
                note("HANDSHAKE FAILED")
                return
            f = conn.makefile("rb")
        elif verb == "AUTH":
            # PLAIN with or without its initial response, or LOGIN.
            words = line.split(" ")
            steps = 2 if words[1].upper() == "LOGIN" else (0 if len(words) > 2 else 1)
            for _ in range(steps):
                send("334 ")
                note(f.readline().decode(errors="replace").rstrip("\r\n"))
            send("235 authenticated")
        elif verb == "DATA":
            in_data = True
            send("354 go on")
        elif verb == "QUIT":
            send("221 bye")
            return
        else:
            send("250 ok")


listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(5)
print("PORT %d" % listener.getsockname()[1], flush=True)


def serve():
    while True:
        conn, _ = listener.accept()
        try:
            session(conn)
        except OSError:
            pass
        conn.close()


threading.Thread(target=serve, daemon=True).start()
sys.stdin.read()  # runs until the test closes our stdin
