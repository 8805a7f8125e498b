#!/usr/bin/env python3
"""Stand-in for the outside web services, for tests, demos and benchmarks.

One loopback HTTP server answers every host name under *.localhost: the
Host header picks the site. Each site answers under "<name>.svc.localhost"
as well, with every address and cookie domain of the answer under those
names (the names real browsers keep cookies for). Route modules register handlers with @route;
this file holds the server, the reply rendering (gzip, charsets, missing
length, slow trickle, stall, reset), latency injection and the request log.

Start:  python3 standin.py [--port 0] [--latency-ms N] [--log FILE]
The first line on standard output is "PORT <n>". The server stops when
standard input reaches end of file (so a test that dies takes it along)
or on SIGTERM.

Control routes on any host:
  GET /_standin/log          the request log as JSON lines
  GET /_standin/clear        empties the request log
  GET /_standin/latency?ms=N sets the latency added to every request
  GET /_standin/trickle?bytes=B&ms=MS makes every picture host (img*)
                             send its bodies B bytes at a time with MS
                             milliseconds between them; bytes=0 ends it
  GET /_standin/refuse?host=H&status=S[&retry_after=V][&times=N][&path=P]
                             every request to a host ending in H (and with
                             a target starting with P, when given) is
                             refused the first N times (default 1) its
                             target is asked for: answered with status S (429, 503,
                             500, 502 or 504; a short HTML body) and, when
                             given, the header "Retry-After: V" (seconds or
                             an HTTP date), or with S "reset" the connection
                             is reset without a reply; status=0 ends it
  GET /_standin/ratelimit?host=H&rps=N
                             a host ending in H answers at most N requests
                             in any second; beyond that it answers 429 with
                             "Retry-After: 1" (refused requests do not
                             count); rps=0 ends it
Each log entry holds the time the request arrived ("t", seconds since the
epoch) and the status it was answered with ("status"; "reset" for a reset).
"""
import argparse
import collections
import gzip
import json
import os
import re
import socket
import struct
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROUTES = []  # list of (host_suffix_or_None, path_prefix, handler)
CONTROLS = {}  # name below /_standin/ -> handler(req) of a route module's control


def control(name):
    """Registers handler(req) -> Reply for GET /_standin/<name>."""

    def deco(fn):
        CONTROLS[name] = fn
        return fn

    return deco


def route(path_prefix, host=None):
    """Registers handler(req) -> Reply for a path prefix, optionally only
    for hosts ending in `host` (for example "photo.localhost")."""

    def deco(fn):
        ROUTES.append((host, path_prefix, fn))
        return fn

    return deco


SVC_SUFFIX = ".svc.localhost"
PROXIED_SUFFIX = ".localhost.test"
# Answers whose text names hosts; pictures are never rewritten.
_TEXT_TYPES = ("text/", "application/x-javascript", "application/javascript", "application/json")


_SHORT_NAME = re.compile(r"(?<!\.svc)\.localhost")
_SHORT_NAME_BYTES = re.compile(rb"(?<!\.svc)\.localhost")


_LOCAL_NAME = re.compile(r"\.localhost(?!\.test)")
_LOCAL_NAME_BYTES = re.compile(rb"\.localhost(?!\.test)")


def proxied_names(data):
    """Text bytes or str with every "<x>.localhost" name as "<x>.localhost.test"."""
    if isinstance(data, bytes):
        return _LOCAL_NAME_BYTES.sub(PROXIED_SUFFIX.encode(), data)
    return _LOCAL_NAME.sub(PROXIED_SUFFIX, data)


def svc_names(data):
    """Text bytes or str with every "<x>.localhost" name as "<x>.svc.localhost"
    (names already long are kept)."""
    if isinstance(data, bytes):
        return _SHORT_NAME_BYTES.sub(SVC_SUFFIX.encode(), data)
    return _SHORT_NAME.sub(SVC_SUFFIX, data)


class Request:
    def __init__(self, handler, body):
        self.method = handler.command
        raw_host = handler.headers.get("Host", "")
        self.host = raw_host.split(":")[0].lower()
        # Every site also answers under "<name>.svc.localhost": real browsers
        # refuse a cookie for ".localhost" (a public suffix to them) but take
        # one for ".svc.localhost". Routes see the short name; the answer's
        # addresses and cookies are put back under the long one (_send).
        # "<name>.localhost.test" answers as "<name>.localhost": a name a
        # browser does not take for loopback, so it goes through a proxy
        # (browsers never send "*.localhost" to one) that resolves it
        # itself (squid's hosts file).
        self.proxied = self.host.endswith(PROXIED_SUFFIX)
        if self.proxied:
            self.host = self.host[: -len(".test")]
        self.svc = self.host.endswith(SVC_SUFFIX)
        if self.svc:
            self.host = self.host[: -len(SVC_SUFFIX)] + ".localhost"
        self.target = handler.path
        parsed = urllib.parse.urlsplit(handler.path)
        self.path = parsed.path
        self.raw_query = parsed.query
        self.query = dict(urllib.parse.parse_qsl(parsed.query, keep_blank_values=True))
        self.headers = handler.headers
        self.body = body
        self.cookies = {}
        for part in handler.headers.get_all("Cookie") or []:
            for kv in part.split(";"):
                if "=" in kv:
                    k, v = kv.strip().split("=", 1)
                    self.cookies[k] = v
        self.port = handler.server.server_address[1]

    def member(self, suffix):
        """The member name of a per-member host such as alice.blog.localhost."""
        if self.host.endswith(suffix):
            return self.host[: -len(suffix)]
        return ""


class Reply:
    def __init__(self, body=b"", status=200, content_type="text/html", charset=None):
        if isinstance(body, str):
            body = body.encode(charset or "utf-8")
        self.body = body
        self.status = status
        self.content_type = content_type
        self.charset = charset
        self.headers = []  # extra (name, value) pairs
        self.gzip = False
        self.send_length = True  # False: no Content-Length, connection closes after the body
        self.announce_length = None  # lie about the length (truncated bodies)
        self.trickle = None  # (chunk_bytes, delay_seconds) between chunks
        self.stall_after = None  # bytes sent before the server goes silent
        self.stall_seconds = 30
        self.stall_resumes = False  # the rest of the body follows the silence
        self.reset = False  # close the connection abruptly without a reply
        self.reset_after = None  # bytes of the body sent before the connection is reset
        self.endless = None  # (chunk, limit_bytes): the body repeats chunk until the client leaves or limit
        # (with trickle set, a pause of its delay follows every chunk)

    def header(self, name, value):
        self.headers.append((name, value))
        return self


STATE = {"latency_ms": 0, "trickle": None, "log": [], "lock": threading.Lock(), "log_file": None,
         "refuse": {}, "ratelimit": {}}


def _rule_for(rules, host):
    """The rule whose host suffix the host ends with (the longest), or None."""
    best = None
    for suffix, rule in rules.items():
        if (host == suffix or host.endswith("." + suffix)) and (best is None or len(suffix) > len(best[0])):
            best = (suffix, rule)
    return best[1] if best else None


def refusal_for(req, now):
    """The Reply that the refusal and rate-limit controls give this request,
    or None when it is to be answered. Called once per request, on arrival."""
    with STATE["lock"]:
        rule = _rule_for(STATE["refuse"], req.host)
        if rule is not None and req.target.startswith(rule["path"]):
            key = (req.host, req.target)
            seen = rule["seen"].get(key, 0)
            if seen < rule["times"]:
                rule["seen"][key] = seen + 1
                if rule["status"] == "reset":
                    reply = Reply(b"")
                    reply.reset = True
                    return reply
                reply = Reply(b"<html><body><h1>%d</h1><p>busy</p></body></html>" % rule["status"],
                              status=rule["status"])
                if rule["retry_after"] is not None:
                    reply.header("Retry-After", rule["retry_after"])
                return reply
        limit = _rule_for(STATE["ratelimit"], req.host)
        if limit is not None:
            served = limit["served"]
            while served and served[0] <= now - 1.0:
                served.popleft()
            if len(served) >= limit["rps"]:
                limit["refused"] += 1
                return Reply(b"<html><body><h1>429</h1></body></html>", status=429).header("Retry-After", "1")
            served.append(now)
    return None


def not_found(req):
    return Reply(b"<html><body><h1>404 Not Found</h1></body></html>", status=404)


def find_handler(req):
    best = None
    for host, prefix, fn in ROUTES:
        if host is not None and not (req.host == host or req.host.endswith("." + host) or req.host.endswith(host)):
            continue
        if req.path.startswith(prefix):
            # The longest prefix wins, so generic fixtures such as /fx/ also
            # answer on hosts that a site claims whole with "/".
            score = (len(prefix), host is not None)
            if best is None or score > best[0]:
                best = (score, fn)
    return best[1] if best else not_found


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "StandIn/1.0"

    def setup(self):
        super().setup()
        # Headers and body leave in separate writes; with Nagle's algorithm
        # the body would wait for the client's delayed ACK of the headers
        # (about 40 ms on every request of a kept-alive connection).
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def log_message(self, fmt, *args):  # quiet: the request log replaces it
        pass

    def _serve(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        req = Request(self, body)
        entry = {
            "t": time.time(),
            "method": req.method,
            "host": req.host,
            "target": req.target,
            "headers": {k: v for k, v in self.headers.items()},
            "body_len": len(body),
            "client_port": self.client_address[1],  # one port per connection: shows reuse
        }
        with STATE["lock"]:
            STATE["log"].append(entry)
            if STATE["log_file"]:
                STATE["log_file"].write(json.dumps(entry, ensure_ascii=False) + "\n")
                STATE["log_file"].flush()

        if req.path.startswith("/_standin/"):
            reply = self._control(req)
        else:
            refusal = refusal_for(req, entry["t"])
            latency = STATE["latency_ms"]
            if "_latency" in req.query:
                latency = int(req.query["_latency"])
            if latency:
                time.sleep(latency / 1000.0)
            if refusal is not None:
                reply = refusal
            else:
                try:
                    reply = find_handler(req)(req)
                except Exception as exc:  # a broken route answers 500, never kills the server
                    reply = Reply(("stand-in error: %r" % exc).encode(), status=500, content_type="text/plain")
                if STATE["trickle"] and req.host.startswith("img") and reply.trickle is None:
                    reply.trickle = STATE["trickle"]
        with STATE["lock"]:
            entry["status"] = "reset" if reply.reset else reply.status
        if req.svc:
            reply.headers = [(k, svc_names(v)) for k, v in reply.headers]
            if reply.content_type.startswith(_TEXT_TYPES):
                reply.body = svc_names(reply.body)
        if req.proxied:
            reply.headers = [(k, proxied_names(v)) for k, v in reply.headers]
            if reply.content_type.startswith(_TEXT_TYPES):
                reply.body = proxied_names(reply.body)
        self._send(reply)

    do_GET = _serve
    do_POST = _serve
    do_HEAD = _serve

    def _control(self, req):
        name = req.path[len("/_standin/"):]
        if name == "log":
            with STATE["lock"]:
                text = "".join(json.dumps(e, ensure_ascii=False) + "\n" for e in STATE["log"])
            return Reply(text, content_type="application/json")
        if name == "clear":
            with STATE["lock"]:
                STATE["log"].clear()
            return Reply("ok", content_type="text/plain")
        if name == "latency":
            STATE["latency_ms"] = int(req.query.get("ms", "0"))
            return Reply("ok", content_type="text/plain")
        if name == "trickle":
            step = int(req.query.get("bytes", "0"))
            STATE["trickle"] = (step, int(req.query.get("ms", "0")) / 1000.0) if step > 0 else None
            return Reply("ok", content_type="text/plain")
        if name in CONTROLS:
            return CONTROLS[name](req)
        if name == "refuse":
            host = req.query.get("host", "").lower()
            if not host:
                return Reply("host missing", status=400, content_type="text/plain")
            status = req.query.get("status", "0")
            with STATE["lock"]:
                if status in ("0", ""):
                    STATE["refuse"].pop(host, None)
                else:
                    STATE["refuse"][host] = {
                        "status": "reset" if status == "reset" else int(status),
                        "retry_after": req.query.get("retry_after"),
                        "times": int(req.query.get("times", "1")),
                        "path": req.query.get("path", ""),
                        "seen": {},
                    }
            return Reply("ok", content_type="text/plain")
        if name == "ratelimit":
            host = req.query.get("host", "").lower()
            if not host:
                return Reply("host missing", status=400, content_type="text/plain")
            rps = int(req.query.get("rps", "0"))
            with STATE["lock"]:
                old = STATE["ratelimit"].pop(host, None)
                if rps > 0:
                    STATE["ratelimit"][host] = {"rps": rps, "served": collections.deque(), "refused": 0}
            refused = old["refused"] if old else 0
            return Reply(json.dumps({"refused": refused}), content_type="application/json")
        return not_found(req)

    def _send(self, reply):
        if reply.reset:
            # SO_LINGER with a zero time-out makes close() send a TCP reset.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.close_connection = True
            return
        body = reply.body
        if reply.endless is not None:
            reply.send_length = False  # the body has no end to announce
        if reply.gzip:
            body = gzip.compress(body)
        self.send_response(reply.status)
        ctype = reply.content_type
        if reply.charset:
            ctype += "; charset=" + reply.charset
        self.send_header("Content-Type", ctype)
        if reply.gzip:
            self.send_header("Content-Encoding", "gzip")
        for name, value in reply.headers:
            self.send_header(name, value)
        if reply.announce_length is not None:
            self.send_header("Content-Length", str(reply.announce_length))
        elif reply.send_length:
            self.send_header("Content-Length", str(len(body)))
        if (not reply.send_length or reply.stall_after is not None or reply.announce_length is not None
                or reply.reset_after is not None):
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if self.command == "HEAD":
            return
        try:
            if reply.stall_after is not None:
                self.wfile.write(body[: reply.stall_after])
                self.wfile.flush()
                time.sleep(reply.stall_seconds)
                if reply.stall_resumes:
                    self.wfile.write(body[reply.stall_after:])
                return
            if reply.reset_after is not None:
                self.wfile.write(body[: reply.reset_after])
                self.wfile.flush()
                time.sleep(0.05)
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                return
            if reply.endless is not None:
                chunk, limit = reply.endless
                pause = reply.trickle[1] if reply.trickle else 0
                sent = 0
                while sent < limit:
                    self.wfile.write(chunk)
                    sent += len(chunk)
                    if pause:
                        self.wfile.flush()
                        time.sleep(pause)
                return
            if reply.trickle:
                step, delay = reply.trickle
                for i in range(0, len(body), step):
                    self.wfile.write(body[i:i + step])
                    self.wfile.flush()
                    time.sleep(delay)
                return
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 128

    def handle_error(self, request, client_address):
        # Clients that give up on a connection (time-outs, cut-offs) are
        # normal in tests; anything else is still reported.
        if isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            return
        super().handle_error(request, client_address)


def load_route_modules():
    # Route modules "from standin import route": when this file runs as a
    # script it is __main__, so let that import find this very module.
    sys.modules.setdefault("standin", sys.modules[__name__])
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, here)
    for name in sorted(os.listdir(here)):
        if name.startswith("routes_") and name.endswith(".py"):
            __import__(name[:-3])


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--bind", default="127.0.0.1")
    ap.add_argument("--latency-ms", type=int, default=0)
    ap.add_argument("--log", help="also append the request log to this file")
    ap.add_argument("--no-stdin-watch", action="store_true", help="keep running when standard input closes")
    args = ap.parse_args()

    load_route_modules()
    STATE["latency_ms"] = args.latency_ms
    if args.log:
        STATE["log_file"] = open(args.log, "a", encoding="utf-8")

    server = Server((args.bind, args.port), Handler)
    print("PORT %d" % server.server_address[1], flush=True)

    if not args.no_stdin_watch:
        def watch_stdin():
            try:
                while sys.stdin.buffer.read(4096):
                    pass
            except Exception:
                pass
            os._exit(0)

        threading.Thread(target=watch_stdin, daemon=True).start()

    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
