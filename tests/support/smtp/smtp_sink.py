#!/usr/bin/python3
"""Local SMTP sink for tests (Debian's python3-aiosmtpd).

Listens on 127.0.0.1 (a free port chosen at start), accepts every message and
keeps it: <out>/<n>.eml holds the message as received, and one JSON line per
event goes to <out>/log.jsonl:
  {"event": "auth", "login": "...", "ok": true|false, "tls": true|false}
  {"event": "message", "file": "1.eml", "from": "...", "to": [...], "tls": ..., "authenticated": ...}
"tls" tells whether the session was inside TLS at that moment, so tests can
see that a password never travelled in the clear.

usage: smtp_sink.py --out DIR [--certs DIR] [--user U --password P]
                    [--auth-plain] [--lifetime SECONDS]
--certs DIR offers STARTTLS with DIR/server.crt and DIR/server.key.
--user/--password: AUTH is offered and required for MAIL; any other pair is
refused with 535. --auth-plain offers AUTH also before STARTTLS (or on a
server without TLS), as a careless relay would.
Hostile servers: --reply-data "552 ..." answers every message with that line
(nothing kept); --silent-after-data never answers the message; --silent-greeting
accepts connections and never says a word; --size-limit N advertises SIZE N and
refuses larger messages with 552.
Prints "READY <port>" when listening; exits by itself after --lifetime seconds.
"""
import argparse
import asyncio
import json
import logging
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--certs")
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--auth-plain", action="store_true")
    p.add_argument("--lifetime", type=float, default=240)
    p.add_argument("--reply-data")
    p.add_argument("--silent-after-data", action="store_true")
    p.add_argument("--silent-greeting", action="store_true")
    p.add_argument("--size-limit", type=int)
    a = p.parse_args()
    # aiosmtpd's own deprecation notices are noise in the test output.
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    os.makedirs(a.out, exist_ok=True)
    log_path = os.path.join(a.out, "log.jsonl")
    counter = {"n": 0}

    def log(entry):
        with open(log_path, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = False
        login = ""
        if isinstance(auth_data, LoginPassword):
            login = auth_data.login.decode("utf-8", "replace")
            ok = a.user is not None and auth_data.login == a.user.encode() and \
                auth_data.password == (a.password or "").encode()
        log({"event": "auth", "mechanism": mechanism, "login": login, "ok": ok, "tls": session.ssl is not None})
        return AuthResult(success=ok, handled=False)

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            if a.silent_after_data or a.reply_data:
                log({"event": "data", "size": len(envelope.original_content or envelope.content or b"")})
            if a.silent_after_data:
                await asyncio.sleep(a.lifetime + 60)
            if a.reply_data:
                return a.reply_data
            counter["n"] += 1
            name = "%d.eml" % counter["n"]
            with open(os.path.join(a.out, name), "wb") as f:
                f.write(envelope.original_content or envelope.content)
            log({"event": "message", "file": name, "from": envelope.mail_from, "to": envelope.rcpt_tos,
                 "tls": session.ssl is not None, "authenticated": bool(session.authenticated)})
            return "250 OK"

    tls = None
    if a.certs:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(os.path.join(a.certs, "server.crt"), os.path.join(a.certs, "server.key"))

    kwargs = dict(hostname="sink.test", tls_context=tls, auth_require_tls=not a.auth_plain)
    if a.user is not None:
        kwargs.update(authenticator=authenticator, auth_required=True)
    if a.size_limit is not None:
        kwargs.update(data_size_limit=a.size_limit)

    class Mute(asyncio.Protocol):
        def connection_made(self, transport):
            log({"event": "connection"})
            self.transport = transport   # kept open, never written to

    def protocol():
        if a.silent_greeting:
            return Mute()
        return SMTP(Handler(), loop=loop, **kwargs)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(protocol, host="127.0.0.1", port=0))
    port = server.sockets[0].getsockname()[1]
    print("READY %d" % port, flush=True)
    loop.call_later(a.lifetime, loop.stop)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    sys.exit(main())
