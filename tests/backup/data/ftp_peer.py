#!/usr/bin/python3
"""FTP peers for the backup media tests, bound to 127.0.0.1 on a free port.

  ftp_peer.py pyftpd ROOT USER PASSWORD [CERT KEY]   a real server (TLS with CERT)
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

def pyftpd(root, user, password, cert=None, key=None):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.servers import FTPServer
    if cert:
        from pyftpdlib.handlers import TLS_FTPHandler as Handler
        Handler.certfile = cert
        Handler.keyfile = key
    else:
        from pyftpdlib.handlers import FTPHandler as Handler
    auth = DummyAuthorizer()
    auth.add_user(user, password, root, perm="elradfmwMT")
    Handler.authorizer = auth
    Handler.passive_ports = None
    Handler.masquerade_address = None
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever()

def scripted(log_name, script):
    """script: {"greeting": [lines], "USER": "230 ok", ..., "stall": n}
    RETR sends `stall` bytes and then holds the connection open.
    "pasv_host": the address a 227 reply names (the data listener stays on
    127.0.0.1; a decoy on the named address logs "DECOY" when reached).
    "epsv": answer EPSV with 229. "store_data": STOR reads the data
    connection to its end, logs "DATA <bytes>" and answers 226.
    "tls": [cert, key] answers AUTH TLS with 234 and starts TLS; a failed
    handshake is logged as "HANDSHAKE FAILED" and ends the session."""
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
    buf = b""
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
            if verb == "STOR" and script.get("store_data") and data_listener:
                data_listener.settimeout(10)
                try:
                    data, _ = data_listener.accept()
                except socket.timeout:
                    note("NO DATA CONNECTION")
                    send("425 no data connection")
                    continue
                total = 0
                while True:
                    got = data.recv(65536)
                    if not got:
                        break
                    total += len(got)
                data.close()
                note("DATA %d" % total)
                send("226 done")
            if verb == "RETR" and data_listener:
                data, _ = data_listener.accept()
                data.sendall(b"\x55" * int(script.get("stall", 0)))
                time.sleep(60)

if __name__ == "__main__":
    if sys.argv[1] == "pyftpd":
        pyftpd(*sys.argv[2:])
    else:
        scripted(sys.argv[2], json.loads(sys.argv[3]))
