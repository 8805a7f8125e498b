"""Pictures for the download pool's tests, under /pool/ on any host.

  /pool/pic?size=N[&delay=MS][&magic=jpg|png|gif|bmp|none][&status=CODE]
        N bytes after MS milliseconds, answered with status CODE (200 by
        default); the body starts with the magic bytes of the type (JPEG by
        default, nothing for "none") and is filled with "x". While the
        request waits it counts as in flight.
  /pool/hold?size=N&gate=NAME
        like pic, but waits until the gate is opened (or 30 seconds pass)
  /pool/open?gate=NAME     opens a gate; every held request of it answers
  /pool/empty              200 with an empty body
  /pool/stats              JSON: {"now": in flight, "max": most in flight
                           at once, "count": requests served}
  /pool/reset              zeroes the statistics and closes every gate
"""
import json
import threading
import time

from standin import Reply, route

MAGIC = {
    "jpg": b"\xff\xd8\xff\xe0",
    "png": b"\x89PNG\r\n\x1a\n",
    "gif": b"GIF89a",
    "bmp": b"BM",
}

_lock = threading.Lock()
_stats = {"now": 0, "max": 0, "count": 0}
_gates = {}


def _gate(name):
    with _lock:
        if name not in _gates:
            _gates[name] = threading.Event()
        return _gates[name]


def _body(req):
    size = int(req.query.get("size", "0"))
    magic = MAGIC.get(req.query.get("magic", "jpg"), b"")
    return (magic + b"x" * size)[:size]


def _serve(req, wait):
    with _lock:
        _stats["now"] += 1
        _stats["max"] = max(_stats["max"], _stats["now"])
    try:
        wait()
    finally:
        with _lock:
            _stats["now"] -= 1
            _stats["count"] += 1
    return Reply(_body(req), status=int(req.query.get("status", "200")), content_type="image/jpeg")


@route("/pool/pic")
def pool_pic(req):
    delay = int(req.query.get("delay", "0")) / 1000.0
    return _serve(req, lambda: time.sleep(delay))


@route("/pool/hold")
def pool_hold(req):
    gate = _gate(req.query.get("gate", ""))
    return _serve(req, lambda: gate.wait(30))


@route("/pool/open")
def pool_open(req):
    _gate(req.query.get("gate", "")).set()
    return Reply("ok", content_type="text/plain")


@route("/pool/empty")
def pool_empty(req):
    return Reply(b"", content_type="image/jpeg")


@route("/pool/stats")
def pool_stats(req):
    with _lock:
        text = json.dumps(_stats)
    return Reply(text, content_type="application/json")


@route("/pool/reset")
def pool_reset(req):
    with _lock:
        _stats.update({"now": 0, "max": 0, "count": 0})
        for gate in _gates.values():
            gate.set()
        _gates.clear()
    return Reply("ok", content_type="text/plain")
