#!/usr/bin/python3
"""A local FTP server for the update tests (pyftpdlib), on 127.0.0.1 only.

Serves the files of --root to one account. Prints "READY <port>" once it
listens, logs every command it receives (one JSON object a line) to --log, and
ends by itself after --lifetime seconds.

With --tls-cert/--tls-key it requires explicit TLS (AUTH TLS, python3-openssl).

The scenario file (JSON, read at each command) makes it misbehave on purpose:
  "tamanho_anunciado": {"<path below root>": N}  SIZE answers N for that file
  "parar_apos":        {"<path below root>": N}  RETR of that file sends N bytes,
                                                  then the whole server stops
  "gotejar":           {"<path below root>": N}  RETR of that file sends N bytes a
                                                  second, for as long as it is read
"""
import argparse
import json
import logging
import os
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

ARGS = None


def scenario():
    try:
        with open(ARGS.scenario, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def relative(path):
    return os.path.relpath(os.path.realpath(path), os.path.realpath(ARGS.root)).replace(os.sep, "/")


def log(entry):
    with open(ARGS.log, "a", encoding="utf-8") as f:
        f.write(json.dumps(entry) + "\n")


class StopsMidway:
    """A file that hands out `limit` bytes and then ends the server."""

    def __init__(self, f, limit):
        self.f = f
        self.limit = limit
        self.sent = 0
        self.name = f.name
        self.closed = False

    def read(self, size=-1):
        if self.sent >= self.limit:
            sys.stdout.flush()
            os._exit(0)
        n = self.limit - self.sent if size < 0 else min(size, self.limit - self.sent)
        data = self.f.read(n)
        self.sent += len(data)
        return data

    def seek(self, *a):
        return self.f.seek(*a)

    def close(self):
        self.closed = True
        self.f.close()


class Trickles:
    """A file that hands out `rate` bytes a second (a quarter each 0.25 s)."""

    def __init__(self, f, rate):
        self.f = f
        self.rate = max(1, rate)
        self.name = f.name
        self.closed = False

    def read(self, size=-1):
        time.sleep(0.25)
        n = max(1, self.rate // 4)
        return self.f.read(n if size < 0 else min(size, n))

    def seek(self, *a):
        return self.f.seek(*a)

    def close(self):
        self.closed = True
        self.f.close()


class Fs(AbstractedFS):
    def open(self, filename, mode):
        f = super().open(filename, mode)
        if "r" not in mode:
            return f
        limit = scenario().get("parar_apos", {}).get(relative(filename))
        if limit is not None:
            return StopsMidway(f, int(limit))
        rate = scenario().get("gotejar", {}).get(relative(filename))
        if rate is not None:
            return Trickles(f, int(rate))
        return f


class Misbehaviour:
    abstracted_fs = Fs
    use_sendfile = False
    permit_foreign_addresses = False

    def pre_process_command(self, line, cmd, arg):
        log({"cmd": cmd, "arg": "****" if cmd == "PASS" else arg})
        return super().pre_process_command(line, cmd, arg)

    def on_login(self, username):
        log({"login": username})

    def ftp_SIZE(self, path):
        announced = scenario().get("tamanho_anunciado", {}).get(relative(path))
        if announced is not None:
            self.respond("213 %d" % int(announced))
            return None
        return super().ftp_SIZE(path)


class Handler(Misbehaviour, FTPHandler):
    pass


class TlsDataHandler(TLS_DTPHandler):
    """pyftpdlib closes a data connection that has something to read before
    the transfer command arrives, which the client's TLS handshake always
    has: the connection stays readable while its handshake runs."""

    def readable(self):
        if self._ssl_accepting:
            return True
        return super().readable()


class TlsHandler(Misbehaviour, TLS_FTPHandler):
    """Explicit TLS (AUTH TLS), required on both channels."""
    tls_control_required = True
    tls_data_required = True
    dtp_handler = TlsDataHandler


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--scenario", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--lifetime", type=int, default=240)
    p.add_argument("--tls-cert")
    p.add_argument("--tls-key")
    ARGS = p.parse_args()

    logging.basicConfig(level=logging.WARNING)
    auth = DummyAuthorizer()
    auth.add_user(ARGS.user, ARGS.password, ARGS.root, perm="elr")
    handler = Handler
    if ARGS.tls_cert:
        handler = TlsHandler
        handler.certfile = ARGS.tls_cert
        handler.keyfile = ARGS.tls_key
    handler.authorizer = auth
    server = FTPServer(("127.0.0.1", 0), handler)
    port = server.socket.getsockname()[1]
    timer = threading.Timer(ARGS.lifetime, lambda: os._exit(0))
    timer.daemon = True
    timer.start()
    print("READY %d" % port, flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
