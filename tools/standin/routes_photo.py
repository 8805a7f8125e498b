"""The photo album service: main photo host, per-member hosts, image hosts,
static resource host and login pages. Data and texts live in photo_data.py;
README.md describes every member for test writers.

Pages go out GBK-encoded, gzip-compressed when the request accepts gzip
(unless the member says otherwise). Pages that name members or lists use
the port the request came in on in every absolute address.
"""
import time
import urllib.parse

import photo_data as D
from standin import Reply, route

HTML_404 = "<html><head><title>404</title></head><body><h1>404 Not Found</h1><p>页面不存在</p></body></html>"


def _picture_404():
    head = b"<html><head><title>404 Not Found</title></head><body><h1>404 Not Found</h1><!-- "
    tail = b" --></body></html>"
    return head + b"x" * (3000 - len(head) - len(tail)) + tail


# A missing picture's page: 3000 bytes, large enough to pass a size window
# of a few KB, so a client that ignores the status keeps it as the picture.
PICTURE_404 = _picture_404()
# A server error page in place of a cover.
PICTURE_500 = b"<html><head><title>500</title></head><body><h1>500 Internal Server Error</h1></body></html>"


def _accepts_gzip(req):
    return "gzip" in (req.headers.get("Accept-Encoding") or "")


def _text(req, body, content_type="text/html", charset=None, gzip_ok=True, status=200):
    if isinstance(body, str):
        body = body.encode("gbk")
    reply = Reply(body, status=status, content_type=content_type, charset=charset)
    reply.gzip = gzip_ok and _accepts_gzip(req) and len(body) > 0
    return reply


def _not_found(req):
    return _text(req, HTML_404, charset="GBK", status=404, gzip_ok=False)


def _logged_in(req):
    return req.cookies.get(D.SESSION_COOKIE) == D.SESSION_VALUE


def _strip_latency(raw_query):
    """The query without the stand-in's own "_latency" parameter."""
    kept = [p for p in raw_query.split("&") if not p.startswith("_latency=")]
    return "&".join(kept)


# --- main photo host -------------------------------------------------------------

@route("/", host=D.MAIN_HOST)
def main_host(req):
    parts = [p for p in req.path.split("/") if p]
    if req.path == "/login/session":
        return _session_setter(req)
    if req.path == "/login/status":
        return _login_status(req)
    if parts and parts[0] == "photo" and len(parts) >= 3:
        member = D.member(parts[1])
        if member is None:
            return _not_found(req)
        rest = "/" + "/".join(parts[2:])
        if rest == "/albums.js":
            return _album_list(req, member)
        if rest == D.DWR_PATH:
            return _data_call(req, member)
        if len(parts) in (4, 5) and parts[2] == "pl" and parts[-1].endswith(".js"):
            stale = len(parts) == 5 and parts[3] == "old"
            if len(parts) == 5 and not stale:
                return _not_found(req)
            return _photo_list(req, member, parts[-1][:-3], stale)
        return _not_found(req)
    if not parts:
        return _index(req)
    member = D.member(parts[0])
    if member is None:
        return _not_found(req)
    if len(parts) >= 2 and parts[1] == "list":
        return _album_page(req, member)
    # "/<member>" is the member's home page; any deeper page names the
    # member but carries no album list address.
    with_url = member.album_url and len(parts) == 1
    return _text(req, D.member_page(member, req.port, with_url), charset="GBK", gzip_ok=member.gzip)


def _index(req):
    links = "".join("<li><a href=\"/%s\">%s</a></li>" % (m, m) for m in D.MEMBERS)
    return _text(req, "<html><body><h1>相册</h1><ul>%s</ul></body></html>" % links, charset="GBK")


def _album_list(req, member):
    if getattr(member, "mutable", False):
        body = D.album_list_text(member, req.port).encode("gbk")
    else:
        body = D.cached_bytes("album_list", member.name, req.port)
    return _text(req, body, "application/x-javascript", member.list_charset, member.gzip)


def _album_page(req, member):
    # The page the login window opens for a private album (the album id
    # follows "#aid=", which never reaches the server).
    login = "http://%s:%d/" % (D.LOGIN_HOST, req.port)
    state = "已登录" if _logged_in(req) else "该相册需要登录后查看，请先<a href=\"%s\">登录</a>" % login
    page = ("<html><head><meta charset=\"gbk\"/><title>%s的相册</title></head><body>"
            "<p>%s</p><p>登录成功后请手动关闭本窗口。</p></body></html>" % (member.name, state))
    return _text(req, page, charset="GBK", gzip_ok=member.gzip)


def _photo_list(req, member, aid, stale):
    album = member.album(aid)
    if album is None:
        return _not_found(req)
    ctype, charset = "application/x-javascript", member.list_charset
    if stale:
        # An outdated list name: the service answers a few bytes and the
        # client has to ask data call B for the current one.
        return _text(req, "null;", ctype, charset, member.gzip)
    if album.login and not _logged_in(req):
        return _text(req, "", ctype, charset, member.gzip)
    if album.photolist == "404":
        return _not_found(req)
    if album.photolist == "empty":
        return _text(req, "", ctype, charset, member.gzip)
    if getattr(member, "mutable", False):
        return _text(req, D.photo_list_text(album).encode("gbk"), ctype, charset, member.gzip)
    return _text(req, D.cached_bytes("photo_list", (member.name, aid), req.port), ctype, charset, member.gzip)


def _data_call(req, member):
    ctype = "text/javascript"
    parsed = D.parse_data_call(_strip_latency(req.raw_query))
    if parsed is None:
        return _text(req, D.DWR_BAD_REQUEST, ctype, gzip_ok=member.gzip)
    kind, aid = parsed
    album = member.album(aid)
    if album is None:
        return _text(req, D.dwr_answer(None), ctype, gzip_ok=member.gzip)
    if kind == "list" and album.datacall == "empty":
        return _text(req, "", ctype, gzip_ok=member.gzip)
    if kind == "list" and album.datacall == "reset":
        reply = Reply()
        reply.reset = True
        return reply
    if album.login and not _logged_in(req):
        return _text(req, D.dwr_answer(None), ctype, gzip_ok=member.gzip)
    return _text(req, D.dwr_answer(D.list_name(member.name, album, req.port)), ctype, gzip_ok=member.gzip)


# --- per-member hosts --------------------------------------------------------------

@route("/", host=D.MEMBER_SUFFIX.lstrip("."))
def member_host(req):
    member = D.BLOG_MEMBERS.get(req.member(D.MEMBER_SUFFIX))
    if member is None:
        return _not_found(req)
    if req.path in ("/album", "/album/"):
        body = D.cached_bytes("blog_album_page", member.name, req.port)
        return _text(req, body, charset=member.charset, gzip_ok=member.gzip)
    prefix = "/album/photos/"
    if req.path.startswith(prefix) and req.path.endswith(".html"):
        aid = req.path[len(prefix):-len(".html")]
        if member.album(aid) is not None:
            body = D.cached_bytes("blog_photo_page", (member.name, aid), req.port)
            return _text(req, body, charset=member.charset, gzip_ok=member.gzip)
    return _not_found(req)


# --- image hosts and static resources ------------------------------------------------

def _image_reply(req):
    p = D.picture_for(req.path)
    if p is None:
        return _not_found(req)
    if p.behaviour == "reset":
        reply = Reply()
        reply.reset = True
        return reply
    if getattr(p, "delay_ms", 0):
        time.sleep(p.delay_ms / 1000.0)
    if p.behaviour == "404":
        return Reply(PICTURE_404, status=404, content_type="text/html")
    if p.behaviour == "error":
        return Reply(PICTURE_500, status=500, content_type="text/html")
    if p.behaviour in ("endless", "drip"):
        reply = Reply(content_type="image/jpeg")
        step = 64 * 1024 if p.behaviour == "endless" else 1024
        reply.endless = (b"\xff\xd8\xff\xfe" + b"\0" * (step - 4), 1 << 40)
        if p.behaviour == "drip":
            reply.trickle = (step, 1.0)
        return reply
    ctype = {"jpeg": "image/jpeg", "png": "image/png", "gif": "image/gif", "bmp": "image/bmp",
             "tiff": "image/tiff"}[p.kind]
    reply = Reply(D.picture_body(p), content_type=ctype)
    reply.send_length = p.behaviour != "nolen"
    if p.behaviour == "slow":
        reply.trickle = (max(1, (len(reply.body) + 3) // 4), 0.5)
    return reply


@route("/", host=D.IMAGE_HOST_A)
def image_host_a(req):
    return _image_reply(req)


@route("/", host=D.IMAGE_HOST_B)
def image_host_b(req):
    return _image_reply(req)


@route("/", host=D.STATIC_HOST)
def static_host(req):
    if req.path in D.PLACEHOLDERS:
        return Reply(D.placeholder_body(req.path), content_type="image/gif")
    return _not_found(req)


# --- login ---------------------------------------------------------------------------

LOGIN_FORM = """<html><head><meta charset="gbk"/><title>登录</title></head><body>
<p id="message">%s</p>
<form id="login" method="post" action="/login">
<label>用户名 <input id="user" name="user" value="" autofocus/></label>
<label>密码 <input id="pass" name="pass" type="password" value=""/></label>
<label><input id="remember" name="remember" type="checkbox" value="1"/> 记住我</label>
<input id="submit" type="submit" value="登录"/>
</form></body></html>"""

STATUS_PAGE = """<html><head><meta charset="gbk"/><title>%s</title></head><body>
<p id="status">%s</p><p><a href="http://%s:%d/">登录页</a></p></body></html>"""


def _login_status(req):
    # Whether this request carries the cookie the private albums check.
    state = "已登录" if _logged_in(req) else "未登录"
    return _text(req, STATUS_PAGE % (state, state, D.LOGIN_HOST, req.port), charset="GBK")


# "记住我" on the form keeps the login ten days: a persistent cookie instead
# of a session one (browsers keep the two in different stores).
REMEMBER_SECONDS = 864000


def _session_cookie(req, domain=None, clear=False, remember=False):
    value = "" if clear else D.SESSION_VALUE
    cookie = "%s=%s; Path=/" % (D.SESSION_COOKIE, value)
    if domain:
        cookie += "; Domain=%s" % domain
    if clear:
        cookie += "; Max-Age=0"
    elif remember:
        cookie += "; Max-Age=%d" % REMEMBER_SECONDS
    return cookie


@route("/", host=D.LOGIN_HOST)
def login_host(req):
    if req.path == "/login":
        fields = dict(req.query)
        if req.method == "POST":
            fields.update(urllib.parse.parse_qsl(req.body.decode("latin-1"), keep_blank_values=True))
        if "user" not in fields:
            return _text(req, LOGIN_FORM % "请登录", charset="GBK")
        if fields.get("user") != D.LOGIN_USER or fields.get("pass") != D.LOGIN_PASSWORD:
            return _text(req, LOGIN_FORM % "用户名或密码错误", charset="GBK")
        # A cookie for the whole .localhost domain, and, for cookie stores
        # that refuse a domain that short, a hop over the main photo host
        # that sets it there as a host cookie.
        remember = fields.get("remember") == "1"
        # "close=1" (tests of a real browser, which no person closes) makes
        # the welcome page close its own window.
        hop = "http://%s:%d/login/session?token=%s%s%s" % (D.MAIN_HOST, req.port, D.SESSION_VALUE,
                                                          "&remember=1" if remember else "",
                                                          "&close=1" if fields.get("close") == "1" else "")
        reply = Reply(b"", status=302, content_type="text/html")
        reply.header("Location", hop)
        reply.header("Set-Cookie", _session_cookie(req, domain=".localhost", remember=remember))
        return reply
    if req.path == "/welcome":
        status = "http://%s:%d/login/status" % (D.MAIN_HOST, req.port)
        closer = "<script>setTimeout(function () { window.close(); }, %s);</script>" % req.query.get(
            "close_ms", "300") if req.query.get("close") == "1" else ""
        page = ("<html><head><meta charset=\"gbk\"/><title>登录成功</title></head><body>"
                "<p id=\"status\">登录成功，请手动关闭对话框</p><p><a href=\"%s\">登录状态</a></p>%s</body></html>"
                % (status, closer))
        return _text(req, page, charset="GBK")
    if req.path == "/logout":
        reply = _text(req, "<html><body><p>已退出</p></body></html>", charset="GBK")
        reply.header("Set-Cookie", _session_cookie(req, domain=".localhost", clear=True))
        return reply
    if req.path == "/":
        return _text(req, LOGIN_FORM % "请登录", charset="GBK")
    return _not_found(req)


def _session_setter(req):
    if req.query.get("token") != D.SESSION_VALUE:
        return _not_found(req)
    reply = Reply(b"", status=302, content_type="text/html")
    reply.header("Location", "http://%s:%d/welcome%s" % (D.LOGIN_HOST, req.port,
                                                         "?close=1" if req.query.get("close") == "1" else ""))
    reply.header("Set-Cookie", _session_cookie(req, remember=req.query.get("remember") == "1"))
    return reply
