#!/usr/bin/env python3
"""A mail server for the e-mail tests: STARTTLS with the given certificate,
AUTH (PLAIN/LOGIN) only after STARTTLS for user "bob" with password
"s3cret-Pw", recipients beginning with "refuse" answered 550. Every accepted
message is written as JSON into the output folder: envelope, headers, text
parts and attachments (base64)."""
import asyncio, base64, email, email.policy, json, os, ssl, sys, time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

port, cert, key, outdir = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]


class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("refuse"):
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        msg = email.message_from_bytes(envelope.original_content or envelope.content, policy=email.policy.default)
        out = {"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
               "tls": session.ssl is not None, "auth": bool(session.authenticated),
               "headers": {k: str(v) for k, v in msg.items()}, "parts": [], "attachments": []}
        for part in msg.walk():
            if part.is_multipart():
                continue
            if part.get_content_disposition() == "attachment":
                out["attachments"].append({"filename": part.get_filename(),
                                           "data": base64.b64encode(part.get_payload(decode=True)).decode()})
            else:
                out["parts"].append({"type": part.get_content_type(), "text": part.get_content()})
        name = os.path.join(outdir, "%d.json" % time.time_ns())
        with open(name + ".tmp", "w") as f:
            json.dump(out, f)
        os.rename(name + ".tmp", name)
        return "250 Message accepted for delivery"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = auth_data.login == b"bob" and auth_data.password == b"s3cret-Pw"
    return AuthResult(success=ok, handled=False)


ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
ctx.load_cert_chain(cert, key)
controller = Controller(Handler(), hostname="127.0.0.1", port=port, tls_context=ctx, require_starttls=False,
                        authenticator=authenticator, auth_require_tls=True, auth_exclude_mechanism=["CRAM-MD5"])
controller.start()
print("READY", flush=True)
try:
    sys.stdin.read()  # runs until the test closes our stdin
finally:
    controller.stop()
