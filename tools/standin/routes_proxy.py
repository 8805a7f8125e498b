"""Proxy auto-configuration scripts, on any host (a desktop's "automatic
configuration script" setting names one by address).

  /proxy.pac?proxy=<host:port>
        a PAC script: every "*.localhost" host except control.localhost (the
        tests' own requests to the stand-in) through PROXY <host:port>,
        everything else DIRECT. Without proxy=: DIRECT for all.
"""
import re

from standin import Reply, route

_ADDRESS = re.compile(r"^[A-Za-z0-9.\-]+:[0-9]{1,5}$")

PAC = """function FindProxyForURL(url, host) {
    if (host == "control.localhost" || host == "control.svc.localhost")
        return "DIRECT";
    if (dnsDomainIs(host, ".localhost"))
        return "%s";
    return "DIRECT";
}
"""


@route("/proxy.pac")
def proxy_pac(req):
    proxy = req.query.get("proxy", "")
    if proxy and not _ADDRESS.match(proxy):
        return Reply("bad proxy= (host:port)\n", status=400, content_type="text/plain", charset="utf-8")
    answer = "PROXY " + proxy if proxy else "DIRECT"
    return Reply((PAC % answer).encode(), content_type="application/x-ns-proxy-autoconfig")
