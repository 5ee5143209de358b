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
    RETR sends `stall` bytes and then holds the connection open."""
    replies = {"USER": "331 password please", "PASS": "230 logged in", "TYPE": "200 type set",
               "CWD": "250 ok", "STOR": "150 go", "RETR": "150 go", "AUTH": "500 no TLS here"}
    replies.update({k: v for k, v in script.items() if k.isupper()})
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    conn, _ = listener.accept()
    log = open(log_name, "w")
    def send(line):
        conn.sendall((line + "\r\n").encode())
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
            log.write(text + "\n")
            log.flush()
            verb = text.split(" ")[0].upper()
            if verb == "PASV":
                data_listener = socket.socket()
                data_listener.bind(("127.0.0.1", 0))
                data_listener.listen(1)
                p = data_listener.getsockname()[1]
                send("227 Entering Passive Mode (127,0,0,1,%d,%d)." % (p // 256, p % 256))
                continue
            send(replies.get(verb, "502 not here"))
            if verb == "RETR" and data_listener:
                data, _ = data_listener.accept()
                data.sendall(b"\x55" * int(script.get("stall", 0)))
                time.sleep(60)

if __name__ == "__main__":
    if sys.argv[1] == "pyftpd":
        pyftpd(*sys.argv[2:])
    else:
        scripted(sys.argv[2], json.loads(sys.argv[3]))
