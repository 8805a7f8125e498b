"""Controls that change a "ledger<anything>" member while the stand-in runs
(photo_data.LedgerMember), so tests can walk a failed picture that later
succeeds and an album that gains pictures:

  GET /_standin/ledger-heal?member=M&album=A&picture=N   picture N answers from now on
  GET /_standin/ledger-grow?member=M&album=A&count=N     the album lists N more pictures
  GET /_standin/ledger-add?member=M&count=N[&albums=K]   K (default 1, at most 10000) new albums of N
                                                         pictures each at the end
  GET /_standin/ledger-break?member=M&album=A&kind=K     the album's photo list answers K ("404" or
                                                         "empty") from now on

ledger-heal, ledger-grow and ledger-break answer "ok", ledger-add the id of the last new album; each answers 404
when the member, album or failing picture is unknown.
"""
import photo_data as D
from standin import Reply, control, not_found


def _member(req):
    name = req.query.get("member", "")
    return D.member(name) if name.startswith(D.LEDGER_PREFIX) else None


@control("ledger-heal")
def heal(req):
    m = _member(req)
    picture = req.query.get("picture", "")
    if m is None or not picture.isdigit() or not m.heal(req.query.get("album", ""), int(picture)):
        return not_found(req)
    return Reply("ok", content_type="text/plain")


@control("ledger-grow")
def grow(req):
    m = _member(req)
    count = req.query.get("count", "")
    if m is None or not count.isdigit() or not m.grow(req.query.get("album", ""), int(count)):
        return not_found(req)
    return Reply("ok", content_type="text/plain")


@control("ledger-add")
def add(req):
    m = _member(req)
    count = req.query.get("count", "")
    albums = req.query.get("albums", "1")
    if m is None or not count.isdigit() or not albums.isdigit() or not 1 <= int(albums) <= 10000:
        return not_found(req)
    aid = ""
    for _ in range(int(albums)):
        aid = m.add_album(int(count))
    return Reply(aid, content_type="text/plain")


@control("ledger-break")
def break_list(req):
    m = _member(req)
    if m is None or not m.break_list(req.query.get("album", ""), req.query.get("kind", "")):
        return not_found(req)
    return Reply("ok", content_type="text/plain")
