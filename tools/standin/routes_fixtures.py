"""Generic HTTP fixtures for the client's tests and benchmarks, under /fx/ on
any host.

Every fixture takes these shaping options in its query:
  gzip=1           gzip the body (Content-Encoding: gzip)
  nolen=1          no Content-Length; the connection closes after the body
  announce=N       announce N bytes whatever the body holds
  status=N         HTTP status (default 200)
  ctype=TYPE       Content-Type (default text/html)
  charset=LABEL    appended to the Content-Type as "; charset=LABEL"
  header=N:V       an extra header line (may repeat)
  trickle=B,MS     send B bytes, then pause MS milliseconds, until done
  stall=N          send N bytes of the body, then go silent
  resume=MS        with stall: silent for MS milliseconds only, then the rest
  reset_after=N    send N bytes of the body, then reset the connection

Fixtures:
  /fx/body?size=N[&fill=c]   N bytes: a repeating "0123456789abcdef..." pattern,
                             or the one character c repeated
  /fx/text?t=TEXT[&enc=E]    TEXT (URL-encoded) as the body, encoded with E
                             (utf-8 by default; gbk, big5, ...)
  /fx/cjk?enc=E              a short page with Chinese text and HTML entities,
                             encoded with E (gbk, utf-8 or big5); see CJK_TEXT
  /fx/markers?layout=L       texts with cut markers, see MARKER_LAYOUTS
  /fx/echo                   JSON: method, target, headers (as a list of
                             pairs), body (latin-1), body_len
  /fx/setcookie?name=&value=[&domain=][&path=][&max_age=][&httponly=1][&to=URL]
                             answers "set" with one Set-Cookie header (with
                             "to": a 302 on to that URL)
  /fx/cookies                the request's Cookie header as the body
  /fx/redirect?to=URL[&code=302]
                             a redirect to URL (absolute or a path)
  /fx/chain/N                N redirects in a row, then the body "chain end"
  /fx/endless[?limit=N]      an unannounced body that goes on until the client
                             leaves (or N bytes, 1 GiB by default, have gone out)
  /fx/reset                  the connection is reset without a reply
  /fx/notfound               404 with an HTML body
"""
import json
import urllib.parse

from standin import Reply, route

CJK_TEXT = "<p>中文測試 &amp; 相冊 &lt;ok&gt;</p>"

MARKER_LAYOUTS = {
    # the text begins after the second start marker and ends before the end marker
    "twice": "head window.picList first window.picList LIST photoidsList tail",
    # an end marker before any start marker still ends the text there
    "endfirst": "HEAD photoidsList middle window.picList tail",
    # only a start marker
    "startonly": "junk window.picList REST",
}

PATTERN = b"0123456789abcdefghijklmnopqrstuvwxyz"


def _pattern(size, fill=None):
    if fill:
        return fill.encode("latin-1")[:1] * size
    reps = size // len(PATTERN) + 1
    return (PATTERN * reps)[:size]


def _shape(req, reply):
    """Applies the shaping options of the query to a reply."""
    q = req.query
    if q.get("gzip") == "1":
        reply.gzip = True
    if q.get("nolen") == "1":
        reply.send_length = False
    if "announce" in q:
        reply.announce_length = int(q["announce"])
    if "status" in q:
        reply.status = int(q["status"])
    if "ctype" in q:
        reply.content_type = q["ctype"]
    if "charset" in q:
        reply.charset = q["charset"]
    for key, value in urllib.parse.parse_qsl(req.raw_query, keep_blank_values=True):
        if key == "header" and ":" in value:
            name, val = value.split(":", 1)
            reply.header(name.strip(), val.strip())
    if "trickle" in q:
        step, ms = q["trickle"].split(",")
        reply.trickle = (int(step), int(ms) / 1000.0)
    if "stall" in q:
        reply.stall_after = int(q["stall"])
        if "resume" in q:
            reply.stall_seconds = int(q["resume"]) / 1000.0
            reply.stall_resumes = True
    if "reset_after" in q:
        reply.reset_after = int(q["reset_after"])
    return reply


@route("/fx/body")
def fx_body(req):
    size = int(req.query.get("size", "0"))
    return _shape(req, Reply(_pattern(size, req.query.get("fill")), content_type="application/octet-stream"))


@route("/fx/endless")
def fx_endless(req):
    limit = int(req.query.get("limit", str(1 << 30)))
    reply = _shape(req, Reply(b""))
    reply.endless = (_pattern(64 * 1024), limit)
    return reply


@route("/fx/text")
def fx_text(req):
    enc = req.query.get("enc", "utf-8")
    return _shape(req, Reply(req.query.get("t", "").encode(enc)))


@route("/fx/cjk")
def fx_cjk(req):
    enc = req.query.get("enc", "utf-8")
    return _shape(req, Reply(CJK_TEXT.encode(enc)))


@route("/fx/markers")
def fx_markers(req):
    layout = req.query.get("layout", "twice")
    return _shape(req, Reply(MARKER_LAYOUTS[layout].encode()))


@route("/fx/echo")
def fx_echo(req):
    doc = {
        "method": req.method,
        "target": req.target,
        "headers": [[k, v] for k, v in req.headers.items()],
        "body": req.body.decode("latin-1"),
        "body_len": len(req.body),
    }
    return _shape(req, Reply(json.dumps(doc), content_type="application/json"))


@route("/fx/setcookie")
def fx_setcookie(req):
    q = req.query
    cookie = "%s=%s" % (q.get("name", "fx"), q.get("value", "1"))
    if "domain" in q:
        cookie += "; Domain=" + q["domain"]
    cookie += "; Path=" + q.get("path", "/")
    if "max_age" in q:
        cookie += "; Max-Age=" + q["max_age"]
    if q.get("httponly") == "1":
        cookie += "; HttpOnly"
    reply = Reply("set", content_type="text/plain").header("Set-Cookie", cookie)
    if "to" in q:
        reply.status = 302
        reply.header("Location", q["to"])
    return _shape(req, reply)


@route("/fx/cookies")
def fx_cookies(req):
    return _shape(req, Reply(req.headers.get("Cookie", ""), content_type="text/plain"))


@route("/fx/redirect")
def fx_redirect(req):
    reply = Reply("moved", status=int(req.query.get("code", "302")), content_type="text/plain")
    return reply.header("Location", req.query.get("to", "/fx/text?t=redirected"))


@route("/fx/chain/")
def fx_chain(req):
    left = int(req.path[len("/fx/chain/"):] or "0")
    if left <= 0:
        return _shape(req, Reply("chain end", content_type="text/plain"))
    return Reply("next", status=302, content_type="text/plain").header("Location", "/fx/chain/%d" % (left - 1))


@route("/fx/reset")
def fx_reset(req):
    reply = Reply()
    reply.reset = True
    return reply


@route("/fx/notfound")
def fx_notfound(req):
    return _shape(req, Reply(b"<html><body><h1>Not Found</h1><p>fixture</p></body></html>", status=404))
