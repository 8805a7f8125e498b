"""The configuration service, on host config.localhost.

Answers are UTF-8 text, gzip-compressed when the request accepts gzip.
Both formats are documented in README.md ("The configuration service").

  /service[/<switch>][?pages=<variants>]
        the service answer. It needs the client's keys f=T and t=<fraction>
        (otherwise 400 with an HTML body). <switch> is
          down        the connection is reset without a reply
          incomplete  the answer is cut off before its "end" line
          <variants>  the configuration pages to name, "+"-separated, in
                      order (default: same)
        The query key pages=<variants> does the same as the path (a
        service address that already holds a query).
  /config/<variant>/<product>.php?f=T&t=<fraction>&s=2
        a configuration page, see PAGES; variant "down" resets the
        connection. Without f=T, t and s=2, or with ".htm" instead of
        ".php": 404 with an HTML body.
  /update.htm     the update page (HTML)
"""
from standin import Reply, route

HOST = "config.localhost"
OWN_VERSION = "14.07.08.01"
SITES = "QQ空间|百度相册|网易相册|新浪相册"

# variant -> (version, sites, complete)
PAGES = {
    "same": (OWN_VERSION, SITES, True),
    "newer": ("14.07.08.02", SITES, True),
    "hash": (OWN_VERSION + "#内测版：修正了若干问题", SITES, True),
    "short": (OWN_VERSION, "QQ空间|百度相册", True),
    "gaps": (OWN_VERSION, "|百度相册|网易相册||新浪相册", True),
    "unnamed": (OWN_VERSION, "QQ空间|百度相册||新浪相册", True),
    "incomplete": (OWN_VERSION, SITES, False),
}


def _text_reply(req, text, content_type="text/plain"):
    reply = Reply(text, content_type=content_type, charset="utf-8")
    reply.gzip = "gzip" in req.headers.get("Accept-Encoding", "")
    return reply


def _has_client_keys(req):
    return req.query.get("f") == "T" and req.query.get("t", "") != ""


def _bad_request(req):
    return Reply("<html><body><h1>400 缺少参数</h1></body></html>", status=400, charset="utf-8")


def service_answer(port, variants):
    lines = ["corvina-service"]
    for variant in variants:
        lines.append("page=http://%s:%d/config/%s/{id}.htm" % (HOST, port, variant))
    lines.append("end")
    return "\n".join(lines) + "\n"


def config_page(port, variant):
    version, sites, complete = PAGES[variant]
    lines = [
        "corvina-config",
        "; 配置页",
        "version=" + version,
        "update=http://%s:%d/update.htm" % (HOST, port),
    ]
    if not complete:
        return "\r\n".join(lines) + "\r\n"  # cut off: no site list, no end line
    lines += ["sites=" + sites, "end"]
    return "\r\n".join(lines) + "\r\n"


@route("/service", host=HOST)
def service(req):
    if not _has_client_keys(req):
        return _bad_request(req)
    switch = req.path[len("/service"):].strip("/")
    if "pages" in req.query:
        switch = req.query["pages"]
    if switch == "down":
        reply = Reply()
        reply.reset = True
        return reply
    if switch == "incomplete":
        text = service_answer(req.port, ["same"])
        return _text_reply(req, text[: text.index("end")])
    variants = [v for v in (switch or "same").split("+") if v]
    return _text_reply(req, service_answer(req.port, variants))


@route("/config/", host=HOST)
def config(req):
    parts = req.path.split("/")  # "", "config", variant, "<product>.php"
    if len(parts) != 4 or not parts[3].endswith(".php") or not _has_client_keys(req) or req.query.get("s") != "2":
        return Reply("<html><body><h1>404 Not Found</h1></body></html>", status=404)
    variant = parts[2]
    if variant == "down":
        reply = Reply()
        reply.reset = True
        return reply
    if variant not in PAGES:
        return Reply("<html><body><h1>404 Not Found</h1></body></html>", status=404)
    return _text_reply(req, config_page(req.port, variant))


@route("/update.htm", host=HOST)
def update_page(req):
    return _text_reply(req, "<html><body><h1>新版本下载</h1></body></html>", content_type="text/html")
