#!/usr/bin/python3
"""FTP peers for the backup media tests, bound to 127.0.0.1 on a free port.

  ftp_peer.py pyftpd ROOT USER PASSWORD [CERT KEY] [--log FILE] [--slow SECONDS]
                                                   a real server (TLS with CERT);
                                                   FILE gets each command's verb;
                                                   --slow: the server falls behind
                                                   for SECONDS as each data
                                                   connection begins
  ftp_peer.py scripted LOG JSON                      a scripted control exchange

Prints "PORT <n>" once listening. Ends by itself after 120 seconds.
"""
import json
import os
import socket
import sys
import threading
import time

def deadline():
    time.sleep(120)
    os._exit(0)

threading.Thread(target=deadline, daemon=True).start()

def pyftpd(root, user, password, cert=None, key=None, log_name=None, slow=0):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.servers import FTPServer
    if cert:
        from pyftpdlib.handlers import TLS_FTPHandler as Base
        Base.certfile = cert
        Base.keyfile = key
    else:
        from pyftpdlib.handlers import FTPHandler as Base

    class Handler(Base):
        def pre_process_command(self, line, cmd, arg):
            if log_name:
                with open(log_name, "a") as log:
                    log.write(cmd + "\n")
            return Base.pre_process_command(self, line, cmd, arg)
    if slow:
        class SlowData(Base.dtp_handler):
            """Sleeps (the whole server with it) at the data connection's
            first read, with TLS at the one that takes the client's Finished:
            the client meanwhile sends the file and ends the connection, and
            what the server sends then (TLS session tickets) comes late, as
            on a loaded machine."""
            reads = 0

            def handle_read_event(self):
                self.reads += 1
                if self.reads == (2 if cert else 1):
                    time.sleep(slow)
                return Base.dtp_handler.handle_read_event(self)
        Handler.dtp_handler = SlowData
    auth = DummyAuthorizer()
    auth.add_user(user, password, root, perm="elradfmwMT")
    Handler.authorizer = auth
    Handler.passive_ports = None
    Handler.masquerade_address = None
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever()

def read_to_end(sock):
    """The number of bytes the peer sends until it closes."""
    total = 0
    while True:
        chunk = sock.recv(65536)
        if not chunk:
            return total
        total += len(chunk)

def scripted(log_name, script):
    """script: {"greeting": [lines], "USER": "230 ok", ..., "stall": n}
    RETR sends `stall` bytes and then holds the connection open.
    "pasv_host": the address a 227 reply names (the data listener stays on
    127.0.0.1; a decoy on the named address logs "DECOY" when reached).
    "epsv": answer EPSV with 229. "store_data": STOR reads the data
    connection to its end, logs "DATA <bytes>" and answers 226.
    "tls": [cert, key] answers AUTH TLS with 234 and starts TLS; a failed
    handshake is logged as "HANDSHAKE FAILED" and ends the session.
    "active": answer EPRT and PORT (unless the script answers them) with 200
    and open STOR's data connection to the address they name; "decoy_from": an address from which a
    connection reaches that port first and logs "DECOY <bytes it got>"."""
    replies = {"USER": "331 password please", "PASS": "230 logged in", "TYPE": "200 type set",
               "CWD": "250 ok", "STOR": "150 go", "RETR": "150 go", "AUTH": "500 no TLS here"}
    replies.update({k: v for k, v in script.items() if k.isupper()})
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    conn, _ = listener.accept()
    log = open(log_name, "w")
    def note(text):
        log.write(text + "\n")
        log.flush()
    def send(line):
        conn.sendall((line + "\r\n").encode())
    def data_listen():
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        port = listener.getsockname()[1]
        named = script.get("pasv_host")
        if named:
            decoy = socket.socket()
            decoy.bind((named, port))
            decoy.listen(1)
            def watch():
                decoy.accept()
                note("DECOY")
            threading.Thread(target=watch, daemon=True).start()
        return listener, port
    for line in script.get("greeting", ["220 ready"]):
        send(line)
    data_listener = None
    data = None
    active_to = None
    buf = b""
    def decoy(to):
        d = socket.socket()
        d.bind((script["decoy_from"], 0))
        d.settimeout(5)
        try:
            d.connect(to)
            got = read_to_end(d)
        except OSError:
            got = 0
        note("DECOY %d" % got)
    while True:
        chunk = conn.recv(4096)
        if not chunk:
            break
        buf += chunk
        while b"\r\n" in buf:
            line, buf = buf.split(b"\r\n", 1)
            text = line.decode()
            note(text)
            verb = text.split(" ")[0].upper()
            if verb == "PASV":
                data_listener, p = data_listen()
                named = script.get("pasv_host", "127.0.0.1").replace(".", ",")
                send("227 Entering Passive Mode (%s,%d,%d)." % (named, p // 256, p % 256))
                continue
            if verb == "EPSV" and script.get("epsv"):
                data_listener, p = data_listen()
                send("229 Entering Extended Passive Mode (|||%d|)" % p)
                continue
            if verb in ("EPRT", "PORT") and script.get("active") and verb not in script:
                arg = text.split(" ", 1)[1]
                if verb == "EPRT":
                    parts = arg.split(arg[0])
                    active_to = (parts[2], int(parts[3]))
                else:
                    n = arg.split(",")
                    active_to = (".".join(n[:4]), int(n[4]) * 256 + int(n[5]))
                if script.get("decoy_from"):
                    decoy_thread = threading.Thread(target=decoy, args=(active_to,), daemon=True)
                    decoy_thread.start()
                    time.sleep(0.5)
                send("200 ok")
                continue
            if verb == "AUTH" and script.get("tls"):
                import ssl
                send("234 go ahead")
                ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
                ctx.load_cert_chain(*script["tls"])
                try:
                    conn = ctx.wrap_socket(conn, server_side=True)
                except (ssl.SSLError, OSError):
                    note("HANDSHAKE FAILED")
                    return
                continue
            send(replies.get(verb, "502 not here"))
            if verb == "STOR" and script.get("store_data") and (data_listener or active_to):
                try:
                    if active_to:
                        data = socket.create_connection(active_to, timeout=10)
                    else:
                        data_listener.settimeout(10)
                        data, _ = data_listener.accept()
                except (socket.timeout, OSError):
                    note("NO DATA CONNECTION")
                    send("425 no data connection")
                    continue
                total = read_to_end(data)
                data.close()
                note("DATA %d" % total)
                send("226 done")
            if verb == "RETR" and data_listener:
                data, _ = data_listener.accept()
                data.sendall(b"\x55" * int(script.get("stall", 0)))
                time.sleep(60)

if __name__ == "__main__":
    if sys.argv[1] == "pyftpd":
        args = sys.argv[2:]
        options = {}
        for flag, name, kind in (("--log", "log_name", str), ("--slow", "slow", float)):
            if flag in args:
                at = args.index(flag)
                options[name] = kind(args[at + 1])
                del args[at:at + 2]
        pyftpd(*args, **options)
    else:
        scripted(sys.argv[2], json.loads(sys.argv[3]))
