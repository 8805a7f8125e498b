"""The photo album service's members, albums and pictures, and the texts
the stand-in builds from them.

Everything here is fixed data: the same port gives the same texts, and the
same picture path gives the same bytes. tools/standin/README.md lists every
member, album and special picture; keep the two in step.

Addresses on the image hosts are written relative, the way the service
writes them ("12/photo/demo/101/p1.jpg"); the client completes them to
http://img12.ph.localhost:<port>/photo/demo/101/p1.jpg (a "/photo/" inside
picks image host A, anything else image host B; an address whose only "/"
is the leading one goes to the host "img." of image host B).
"""
import functools
import threading

import photo_images

MAIN_HOST = "photo.localhost"
MEMBER_SUFFIX = ".blog.localhost"
IMAGE_HOST_A = "ph.localhost"
IMAGE_HOST_B = "bimg.localhost"
STATIC_HOST = "bst.localhost"
LOGIN_HOST = "login.localhost"

SESSION_COOKIE = "NTES_SESS"
SESSION_VALUE = "corvina-demo-session-7f3a"
LOGIN_USER = "demo"
LOGIN_PASSWORD = "demo"

PLACEHOLDERS = (
    "/image/default/none160.gif",
    "/image/default/fwxhy.gif",
    "/image/default/fwxqa.gif",
    "/photo/image/default/fwxmm.gif",
)


# --- pictures ----------------------------------------------------------------

class Picture:
    """What the image hosts answer for one path.

    behaviour: "ok" (the picture), "reset" (connection reset, no reply),
    "empty" (200 with an empty body), "404" (status 404 with an HTML body),
    "text" (200, image/jpeg, a few bytes of text that match no picture type),
    "nolen" (the picture without a Content-Length; the connection closes after it),
    "endless" (200, image/jpeg, a JPEG start and then bytes without end, as fast
    as the client reads), "drip" (the same at 1 KiB a second, for ever),
    "slow" (the picture, sent in four parts over about two seconds),
    "error" (status 500 with an HTML error page).
    """

    def __init__(self, path, kind="jpeg", size=0, behaviour="ok", width=32, height=24, seed=None):
        self.path = path
        self.seed = path if seed is None else seed  # pictures of one seed have the same bytes
        self.kind = kind
        self.size = size
        self.behaviour = behaviour
        self.width = width
        self.height = height

    def body(self):
        if self.behaviour == "text":
            return b"not a picture\n"
        if self.behaviour not in ("ok", "nolen", "slow"):
            return b""
        return photo_images.picture(self.kind, self.seed, self.width, self.height, self.size)


PICTURES = {}  # path on the image hosts -> Picture


def image_path(rel):
    """The path that a relative service address reaches on its image host."""
    slash = rel.find("/", 1)
    if rel.startswith("/") or slash < 0:
        return rel if rel.startswith("/") else "/" + rel
    return rel[slash:]


def pic(rel, kind="jpeg", size=0, behaviour="ok", **kw):
    """Registers the picture behind a relative address and returns the address."""
    path = image_path(rel)
    PICTURES[path] = Picture(path, kind, size, behaviour, **kw)
    return rel


_BODY_CACHE = {}
_BODY_LOCK = threading.Lock()


def picture_for(path):
    """The Picture for a path on an image host, or None (answered 404)."""
    p = PICTURES.get(path)
    if p is not None:
        return p
    return _generated_picture(path) or ledger_picture(path)


def picture_body(p):
    with _BODY_LOCK:
        body = _BODY_CACHE.get(p.path)
    if body is None:
        body = p.body()
        with _BODY_LOCK:
            _BODY_CACHE[p.path] = body
    return body


def _generated_picture(path):
    # Members "big" and "bench" have too many pictures to list one by one:
    # /photo/big/<album>/<n>.jpg, /photo/big/covers/<album>.jpg and
    # /photo/bench/<album>/<n>.jpg exist for every album and n in range.
    parts = path.split("/")
    if len(parts) != 5 or parts[1] != "photo" or not parts[4].endswith(".jpg"):
        return None
    member, album, stem = parts[2], parts[3], parts[4][:-4]
    if not stem.isdigit():
        return None
    if member == "big":
        if album == "covers" and 0 <= int(stem) - BIG_FIRST_ID < BIG_ALBUMS:
            return Picture(path, "jpeg", 0)
        if album.isdigit() and 0 <= int(album) - BIG_FIRST_ID < BIG_ALBUMS and int(stem) < big_count(int(album)):
            return Picture(path, "jpeg", 0)
    if member == "bench" and album == str(BENCH_ALBUM_ID) and int(stem) < BENCH_PICTURES:
        return Picture(path, "jpeg", bench_size(int(stem)))
    if member == "bench1500" and album == str(BENCH1500_ALBUM_ID) and int(stem) < BENCH1500_PICTURES:
        return Picture(path, "jpeg", bench_size(int(stem)))
    if member == "bench1500same" and album == str(BENCH1500SAME_ALBUM_ID) and int(stem) < BENCH1500_PICTURES:
        # every picture the same bytes: each after the first is a copy of a saved one
        return Picture(path, "jpeg", bench_size(0), seed="bench1500same")
    if member == "bench10k" and album == str(BENCH10K_ALBUM_ID) and int(stem) < BENCH10K_PICTURES:
        return Picture(path, "jpeg", bench_size(int(stem)))
    return None


# --- albums ------------------------------------------------------------------

class Photo:
    """One entry of a main-host photo list. None leaves the field out of the
    entry; "" writes it empty."""

    def __init__(self, ourl=None, murl=None, surl=None, desc=None):
        self.ourl, self.murl, self.surl, self.desc = ourl, murl, surl, desc


class Album:
    """An album of a main-host member.

    au: the "au:" value written in the album list.
    purl: "direct" (the list address in the entry), "none" (empty; the
      client must make the data call), "stale" (the entry names a list
      that answers a short text; data call B names the real one).
    datacall: what the album-list side data call answers: "ok", "empty"
      (an empty body) or "reset".
    login: the photo list and the data calls name the list only to a
      request that carries the login cookie.
    photolist: what its photo list answers: "ok", "404" (an error page)
      or "empty" (200 with an empty body).
    """

    def __init__(self, aid, name, photos, au="0", purl="direct", cover="", desc="", count=None,
                 datacall="ok", login=False, photolist="ok"):
        self.aid = str(aid)
        self.name = name
        self.photos = photos
        self.au = au
        self.purl = purl
        self.cover = cover
        self.desc = desc
        self.count = len(photos) if count is None else count
        self.datacall = datacall
        self.login = login
        self.photolist = photolist


class Member:
    def __init__(self, name, albums, marker="photo163HostName", album_url=True, gzip=True,
                 list_charset=None, nick="", host_name=None):
        self.name = name
        self.host_name = name if host_name is None else host_name  # the owner name the page names
        self.albums = albums  # list of Album, or a callable building it (big)
        self.marker = marker  # "photo163HostName", "hostName" or None (no host-name marker)
        self.album_url = album_url  # the member page carries "albumUrl : '...'"
        self.gzip = gzip  # compress when the request accepts gzip
        self.list_charset = list_charset  # charset named on album and photo lists
        self.nick = nick
        self._index = None

    def album_list(self):
        if callable(self.albums):
            self.albums = self.albums()
        return self.albums

    def album(self, aid):
        if self._index is None:
            self._index = {a.aid: a for a in self.album_list()}
        return self._index.get(aid)


def _demo_albums():
    d = "demo"

    def p(aid, n, kind="jpeg", size=20000, server="12", ext=None, behaviour="ok"):
        ext = ext or photo_images.EXTENSION[kind]
        return pic("%s/photo/%s/%s/%s%s" % (server, d, aid, n, ext), kind, size, behaviour)

    def cover(aid):
        return pic("12/photo/%s/covers/%s.jpg" % (d, aid), "jpeg", 6000)

    long_desc = "很长的描述" * 60  # 300 characters
    return [
        Album(101, "春天的花", [
            Photo(p(101, "p1", size=40000), p(101, "p1m"), p(101, "p1s"), "桃花"),
            Photo("", p(101, "p2m", "png", 20000, server="3"), p(101, "p2s", "png", server="3"), "梨花"),
            Photo("", "", pic("7/demo/101/p3s.gif", "gif", 12000), "桃花"),
            Photo("", "", "", "无图"),
            Photo(pic("/demo-101-p5.bmp", "bmp", 50000), None, None, None),
            Photo(p(101, "p6", size=35000), None, None, ""),
        ], cover=cover(101), desc="春天\\r\\n在公园拍的"),
        Album(102, "旅行/2013: 夏?", [
            Photo(p(102, "a1"), desc="C:\\Windows\\evil.jpg"),
            Photo(p(102, "a2"), desc="../../escape.jpg"),
            Photo(p(102, "a3"), desc="/tmp/evil.jpg"),
            Photo(p(102, "a4"), desc=long_desc),
            Photo(p(102, "a5"), desc="风景 照片.jpg"),
            Photo(p(102, "a6"), desc="风景 照片.jpg"),
            Photo(p(102, "a7"), desc="x:y*z?w"),
        ], cover=cover(102), desc="夏天的旅行"),
        Album(103, "同名相册", [Photo(p(103, "b1"), desc="一"), Photo(p(103, "b2"), desc="二")], cover=cover(103)),
        Album(104, "同名相册", [Photo(p(104, "c1"), desc="三"), Photo(p(104, "c2"), desc="四")], cover=cover(104)),
        Album(105, "私密相册", [Photo(p(105, "d%d" % i), desc="私密%d" % i) for i in range(1, 4)],
              au="2", purl="none", cover=cover(105), login=True),
        Album(106, "好友相册", [Photo(p(106, "e1"), desc="好友1"), Photo(p(106, "e2"), desc="好友2")],
              au="4", purl="none", cover="", login=True),
        Album(107, "加密相册", [Photo(p(107, "f1"), desc="加密1"), Photo(p(107, "f2"), desc="加密2")],
              au="8", purl="none", cover="", login=True),
        Album(108, "其他权限", [Photo(p(108, "g1"), desc="其他1")], au="16", purl="none", cover=cover(108)),
        Album(109, "空相册", [], cover=cover(109), count=0),
        Album(110, "需要数据调用", [Photo(p(110, "h1"), desc="调用1"), Photo(p(110, "h2"), desc="调用2")],
              purl="none", cover=cover(110)),
        Album(111, "数据调用为空", [Photo(p(111, "i1"))], purl="none", cover=cover(111), datacall="empty"),
        Album(112, "有地址的其他权限", [Photo(p(112, "j1"), desc="地址1")], au="16", cover=cover(112)),
        Album(113, "数据调用失败", [Photo(p(113, "k1"))], purl="none", cover=cover(113), datacall="reset"),
        Album(114, "过期列表", [Photo(p(114, "l1"), desc="刷新1"), Photo(p(114, "l2"), desc="刷新2")],
              purl="stale", cover=cover(114)),
        Album(115, "大小窗口", [
            Photo(p(115, "tiny", size=1024), desc="1KB"),
            Photo(p(115, "huge", size=600 * 1024), desc="600KB"),
            Photo(p(115, "ok1", size=30000), desc="30KB甲"),
            Photo(p(115, "reset", behaviour="reset"), desc="连接重置"),
            Photo(p(115, "empty", behaviour="empty"), desc="空内容"),
            Photo(p(115, "gone", behaviour="404"), desc="404页面"),
            Photo(p(115, "ok2", size=30000), desc="30KB乙"),
            Photo(p(115, "huge_nolen", size=600 * 1024, behaviour="nolen"), desc="600KB无长度"),
        ], cover=cover(115)),
        Album(116, "格式错配", [
            Photo(p(116, "png_as", "png", 8000, ext=".jpg"), desc="png作jpg"),
            Photo(p(116, "jpeg_as", "jpeg", 8000, ext=".png"), desc="jpg作png"),
            Photo(p(116, "gif_as", "gif", 8000, ext=".bmp"), desc="gif作bmp"),
            Photo(p(116, "bmp_as", "bmp", 8000, ext=".gif"), desc="bmp作gif"),
            Photo(p(116, "tiff_as", "tiff", 8000, ext=".jpg"), desc="tiff作jpg"),
            Photo(p(116, "upper", "jpeg", 8000, ext=".JPG"), desc="大写JPG"),
            Photo(p(116, "long", "jpeg", 8000, ext=".jpeg"), desc="jpeg扩展名"),
            Photo(p(116, "text", behaviour="text"), desc="不是图片"),
        ], cover=cover(116)),
        Album(117, "好友有封面", [Photo(p(117, "m1"), desc="好友封面1")], au="4", purl="none", cover=cover(117),
              login=True),
    ]


def _small_member_albums(member, first_id, names):
    return [
        Album(first_id + i, name, [Photo(pic("5/photo/%s/%d/%d.jpg" % (member, first_id + i, n), "jpeg", 9000),
                                         desc="%s%d" % (name, n)) for n in range(1, 3)],
              cover=pic("5/photo/%s/covers/%d.jpg" % (member, first_id + i), "jpeg", 4000))
        for i, name in enumerate(names)
    ]


def _copies_albums():
    """3 albums that share pictures under other addresses, as a member who
    uploads the same picture again: 副本甲's first picture is also 副本乙's
    first and 副本丙's only one, its second is also 副本乙's third; every
    other picture is its own."""
    member, first_id = "copies", 600000201

    def cp(album, n, seed=None):
        rel = "5/photo/%s/%d/%d.jpg" % (member, first_id + album, n)
        size = 9000 if seed is None else 8000 + 500 * int(seed[-1])  # one size per seed
        return pic(rel, "jpeg", size, seed=seed)

    shared = ["copies-shared-1", "copies-shared-2"]
    albums = [
        ("副本甲", [cp(0, 1, shared[0]), cp(0, 2, shared[1]), cp(0, 3)]),
        ("副本乙", [cp(1, 1, shared[0]), cp(1, 2), cp(1, 3, shared[1])]),
        ("副本丙", [cp(2, 1, shared[0])]),
    ]
    return [
        Album(first_id + i, name, [Photo(rel, desc="%s%d" % (name, n + 1)) for n, rel in enumerate(rels)],
              cover=pic("5/photo/%s/covers/%d.jpg" % (member, first_id + i), "jpeg", 3000))
        for i, (name, rels) in enumerate(albums)
    ]


def _thirteen_albums():
    """13 albums for the cover preview (rows of 6, 6 and 1); the cover of the
    5th resets the connection and the 9th answers text that is no picture."""
    member, first_id = "thirteen", 600000001
    covers = {4: "reset", 8: "text"}
    return [
        Album(first_id + i, "封面%02d" % (i + 1),
              [Photo(pic("5/photo/%s/%d/1.jpg" % (member, first_id + i), "jpeg", 5000), desc="图")],
              cover=pic("5/photo/%s/covers/%d.jpg" % (member, first_id + i), "jpeg", 3000,
                        covers.get(i, "ok"), width=48, height=36))
        for i in range(13)
    ]


def _cover_trap_albums():
    """8 albums whose covers misbehave, for the cover preview: 陷阱02's cover
    never ends, 陷阱03's drips for ever, 陷阱04's is slow, 陷阱05's is an
    error page; the others are plain covers."""
    member, first_id = "covertraps", 600000101
    covers = {1: "endless", 2: "drip", 3: "slow", 4: "error"}
    return [
        Album(first_id + i, "陷阱%02d" % (i + 1),
              [Photo(pic("5/photo/%s/%d/1.jpg" % (member, first_id + i), "jpeg", 5000), desc="图")],
              cover=pic("5/photo/%s/covers/%d.jpg" % (member, first_id + i), "jpeg", 3000,
                        covers.get(i, "ok"), width=48, height=36))
        for i in range(8)
    ]


BIG_ALBUMS = 10000
BIG_FIRST_ID = 300000000
BENCH_ALBUM_ID = 400000001
BENCH_PICTURES = 2000
BENCH1500_ALBUM_ID = 400000002
BENCH1500_PICTURES = 1500
BENCH1500SAME_ALBUM_ID = 400000004
BENCH10K_ALBUM_ID = 400000003
BENCH10K_PICTURES = 10000


def big_count(aid):
    return (aid - BIG_FIRST_ID) % 5  # 0 to 4 pictures


def bench_size(n):
    return 28 * 1024 + (n * 977) % (4 * 1024)  # 28 to 32 KiB


def _big_albums():
    out = []
    for i in range(BIG_ALBUMS):
        aid = BIG_FIRST_ID + i
        photos = [Photo("9/photo/big/%d/%d.jpg" % (aid, n), desc="图%d" % n) for n in range(big_count(aid))]
        out.append(Album(aid, "大相册%05d" % i, photos, cover="9/photo/big/covers/%d.jpg" % aid))
    return out


def _bench_albums():
    photos = [Photo("8/photo/bench/%d/%d.jpg" % (BENCH_ALBUM_ID, n), desc="基准%04d" % n) for n in range(BENCH_PICTURES)]
    return [Album(BENCH_ALBUM_ID, "基准相册", photos, cover="8/photo/bench/%d/0.jpg" % BENCH_ALBUM_ID)]


def _bench10k_albums():
    aid = BENCH10K_ALBUM_ID
    photos = [Photo("8/photo/bench10k/%d/%d.jpg" % (aid, n), desc="扫描%05d" % n) for n in range(BENCH10K_PICTURES)]
    return [Album(aid, "扫描基准相册", photos, cover="8/photo/bench10k/%d/0.jpg" % aid)]


def _bench1500_albums():
    aid = BENCH1500_ALBUM_ID
    photos = [Photo("8/photo/bench1500/%d/%d.jpg" % (aid, n), desc="限速%04d" % n) for n in range(BENCH1500_PICTURES)]
    return [Album(aid, "限速基准相册", photos, cover="8/photo/bench1500/%d/0.jpg" % aid)]


def _bench1500same_albums():
    aid = BENCH1500SAME_ALBUM_ID
    photos = [Photo("8/photo/bench1500same/%d/%d.jpg" % (aid, n), desc="同图%04d" % n) for n in range(BENCH1500_PICTURES)]
    return [Album(aid, "同图基准相册", photos, cover="8/photo/bench1500same/%d/0.jpg" % aid)]


MEMBERS = {m.name: m for m in [
    Member("demo", _demo_albums(), nick="演示用户"),
    Member("hostonly", _small_member_albums("hostonly", 500000001, ["只有主机名甲", "只有主机名乙"]),
           marker="hostName", gzip=False, list_charset="GBK"),
    Member("weblogger", _small_member_albums("weblogger", 500000101, ["博客首页甲", "博客首页乙"]),
           album_url=False, nick="网志作者"),
    Member("nohost", [], marker=None, album_url=False),
    Member("empty", []),
    Member("big", _big_albums),
    Member("thirteen", _thirteen_albums()),
    Member("copies", _copies_albums()),
    Member("covertraps", _cover_trap_albums()),
    Member("bench", _bench_albums),
    Member("bench1500", _bench1500_albums),
    Member("bench1500same", _bench1500same_albums),
    Member("bench10k", _bench10k_albums),
    # An owner name that cleans down to dots: its folder must stay inside the save folder.
    Member("hostile", _small_member_albums("hostile", 500000201, ["敌意甲"]), host_name="? .. ?"),
]}


# --- members that tests change at run time ----------------------------------------

LEDGER_PREFIX = "ledger"
# (album id, title, pictures, pictures that fail until healed, milliseconds each picture waits)
LEDGER_ALBUMS = (
    (700000001, "账本甲", 5, (3,), 0),
    (700000002, "账本乙", 3, (), 0),
    (700000003, "账本大", 600, (), 40),
)

LEDGER_ODD_PREFIX = "ledgerodd"
# Albums a "ledgerodd<anything>" member has after the LEDGER_ALBUMS, whose
# photo lists cannot be read: (album id, title, pictures listed, why)
LEDGER_ODD_ALBUMS = (
    (700000021, "坏列表", 2, "404"),      # the photo list answers 404
    (700000022, "空列表", 2, "empty"),    # the photo list is empty, and so is the one data call B names
    (700000023, "好友相册", 2, "friends"),  # friends only: named to a logged-in request only
    (700000024, "私密相册", 2, "private"),  # private: the same
)

LEDGER_CASE_PREFIX = "ledgercase"
# The albums of a "ledgercase<anything>" member instead of the LEDGER_ALBUMS:
# titles that differ only in case, which a case-insensitive disk (NTFS,
# exFAT, FAT) takes for one folder name.
LEDGER_CASE_ALBUMS = (
    (700000031, "Trip", 2, (), 0),
    (700000032, "trip", 2, (), 0),
    (700000033, "TRIP", 1, (), 0),
)


class LedgerMember(Member):
    """A member "ledger<anything>": every such name gets its own copy of the
    LEDGER_ALBUMS, made at its first request, so tests sharing one stand-in
    never see each other's changes. Pictures are
    6/photo/<member>/<album>/<n>.jpg, n from 1, 8000 + (n * 37 mod 1000) bytes,
    descriptions <title>-<n>. The failing ones answer 404 with an HTML page
    until healed; controls (routes_ledger.py) heal them and add pictures."""

    mutable = True

    def __init__(self, name):
        super().__init__(name, [], nick="账本用户")
        self.lock = threading.Lock()
        self.added = 0  # albums added by ledger-add
        albums = LEDGER_CASE_ALBUMS if name.startswith(LEDGER_CASE_PREFIX) else LEDGER_ALBUMS
        self.state = {str(aid): {"title": title, "count": count, "failing": set(failing), "delay": delay}
                      for aid, title, count, failing, delay in albums}
        if name.startswith(LEDGER_ODD_PREFIX):
            for aid, title, count, kind in LEDGER_ODD_ALBUMS:
                self.state[str(aid)] = {"title": title, "count": count, "failing": set(), "delay": 0, "kind": kind}

    def _album(self, aid, st):
        photos = [Photo("6/photo/%s/%s/%d.jpg" % (self.name, aid, n), desc="%s-%d" % (st["title"], n))
                  for n in range(1, st["count"] + 1)]
        kind = st.get("kind", "ok")
        if kind in ("friends", "private"):
            return Album(aid, st["title"], photos, au="4" if kind == "friends" else "2", purl="none", login=True)
        return Album(aid, st["title"], photos, cover="6/photo/%s/%s/1.jpg" % (self.name, aid),
                     photolist=kind if kind in ("404", "empty") else "ok")

    def album_list(self):
        with self.lock:
            return [self._album(aid, st) for aid, st in self.state.items()]

    def album(self, aid):
        with self.lock:
            st = self.state.get(aid)
            return None if st is None else self._album(aid, st)

    def heal(self, aid, n):
        with self.lock:
            st = self.state.get(aid)
            if st is None or n not in st["failing"]:
                return False
            st["failing"].discard(n)
            return True

    def grow(self, aid, count):
        with self.lock:
            st = self.state.get(aid)
            if st is None:
                return False
            st["count"] += count
            return True

    def break_list(self, aid, kind):
        """The album's photo list answers as kind ("404" or "empty") from now on."""
        with self.lock:
            st = self.state.get(aid)
            if st is None or kind not in ("404", "empty"):
                return False
            st["kind"] = kind
            return True

    def add_album(self, count):
        """A new album at the end of the list: 700000011 账本新1, 700000012
        账本新2, ... with count pictures. Returns its id."""
        with self.lock:
            self.added += 1
            k = self.added
            aid = str(700000010 + k)
            self.state[aid] = {"title": "账本新%d" % k, "count": count, "failing": set(), "delay": 0}
            return aid

    def picture(self, path, aid, n):
        with self.lock:
            st = self.state.get(aid)
            if st is None or not 1 <= n <= st["count"]:
                return None
            p = Picture(path, "jpeg", 8000 + (n * 37) % 1000, "404" if n in st["failing"] else "ok")
            p.delay_ms = st["delay"]
            return p


_LEDGER_MEMBERS = {}
_LEDGER_LOCK = threading.Lock()


def member(name):
    """The main-host member of that name, or None."""
    m = MEMBERS.get(name)
    if m is not None or not name.startswith(LEDGER_PREFIX):
        return m
    with _LEDGER_LOCK:
        if name not in _LEDGER_MEMBERS:
            _LEDGER_MEMBERS[name] = LedgerMember(name)
        return _LEDGER_MEMBERS[name]


def ledger_picture(path):
    parts = path.split("/")
    if len(parts) != 5 or parts[1] != "photo" or not parts[2].startswith(LEDGER_PREFIX):
        return None
    stem = parts[4][:-4] if parts[4].endswith(".jpg") else ""
    if not stem.isdigit():
        return None
    with _LEDGER_LOCK:
        m = _LEDGER_MEMBERS.get(parts[2])
    return m.picture(path, parts[3], int(stem)) if m else None


# --- per-member host members --------------------------------------------------

class BlogAlbum:
    """An album on the per-member host.

    piece: how its piece of the album page is written: "ok", "nohref" (no
    href, the client skips it), "noem" (no "<em>", the count text is still
    there), "nozhang" (the count text lacks its closing "张").
    """

    def __init__(self, aid, title, pictures, piece="ok"):
        self.aid = str(aid)
        self.title = title
        self.pictures = pictures  # list of (relative image path, description or None)
        self.piece = piece


class BlogMember:
    def __init__(self, name, albums, nick, gzip=True, charset=None, album_url=""):
        self.name = name
        self.albums = albums
        self.nick = nick  # None: the page has no nickName marker
        self.gzip = gzip
        self.charset = charset
        self.album_url = album_url  # main-host album list path named on the /album/ page

    def album(self, aid):
        for a in self.albums:
            if a.aid == aid:
                return a
        return None


def _blog_albums(member):
    def bp(aid, n, kind="jpeg", size=15000):
        path = "/photo/%s/%s/%d%s" % (member, aid, n, photo_images.EXTENSION[kind])
        PICTURES[path] = Picture(path, kind, size)
        return path

    return [
        BlogAlbum(201, "博客春天", [(bp(201, 1), "海边"), (bp(201, 2, "png"), "山顶"), (bp(201, 3), None),
                                   (bp(201, 4, "gif"), "海边")]),
        BlogAlbum(205, "没有链接", [], piece="nohref"),
        BlogAlbum(202, "秋天", [(bp(202, 1), "落叶"), (bp(202, 2), "红叶"), (bp(202, 3, "bmp"), "枫叶")], piece="noem"),
        BlogAlbum(203, "冬天", [(bp(203, 1), "雪")], piece="nozhang"),
        BlogAlbum(204, "夏天/海边?", [(bp(204, 1), "浪花"), (bp(204, 2), "沙滩")]),
    ]


BLOG_MEMBERS = {m.name: m for m in [
    BlogMember("blogdemo", _blog_albums("blogdemo"), "博客演示"),
    BlogMember("blogplain", _blog_albums("blogplain"), "朴素博客", gzip=False, charset="GBK"),
    BlogMember("blognonick", _blog_albums("blognonick")[:1], None),
    BlogMember("weblogger", [], "网志作者", album_url="/photo/weblogger/albums.js"),
]}


# --- texts -------------------------------------------------------------------

def main_root(port):
    return "http://%s:%d" % (MAIN_HOST, port)


def list_name(member, album, port, stale=False):
    """The photo list address as the service names it: without "http://"."""
    return "%s:%d/photo/%s/pl/%s%s.js" % (MAIN_HOST, port, member, "old/" if stale else "", album.aid)


def member_page(member, port, with_album_url):
    lines = [
        "<!DOCTYPE html>",
        "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=gbk\"/>",
        "<title>%s的相册</title></head><body>" % member.name,
        "<script type=\"text/javascript\">",
        "var UD = {",
    ]
    if member.marker == "photo163HostName":
        lines.append("  photo163HostName:'%s'," % member.host_name)
    elif member.marker == "hostName":
        lines.append("  hostName : '%s'," % member.host_name)
    lines.append("  nickName : '%s'," % member.nick)
    if with_album_url:
        lines.append("  albumUrl : '%s/photo/%s/albums.js'," % (main_root(port), member.name))
    lines += ["  cdnRoot : 'http://%s:%d/'" % (STATIC_HOST, port), "};", "</script>",
              "<div id=\"content\">相册载入中……</div>", "</body></html>", ""]
    return "\n".join(lines)


def _album_entry(member, album, port):
    if album.purl == "direct":
        purl = list_name(member.name, album, port)
    elif album.purl == "stale":
        purl = list_name(member.name, album, port, stale=True)
    else:
        purl = ""
    return ("{id:%s,name:'%s',desc:'%s',au:%s,count:%d,curl:'%s',purl:'%s',t:1365000000000,s:0}"
            % (album.aid, album.name, album.desc, album.au, album.count, album.cover, purl))


def album_list_text(member, port):
    entries = ",".join(_album_entry(member, a, port) for a in member.album_list())
    return "var g_a$%sd=[%s];\n" % (member.name, entries)


def _photo_field(name, value):
    return "" if value is None else ",%s:'%s'" % (name, value)


def photo_list_text(album):
    parts = []
    for i, ph in enumerate(album.photos):
        parts.append("{id:%s%04d,s:0%s%s%s%s,t:1365000000000}" % (
            album.aid, i, _photo_field("ourl", ph.ourl), _photo_field("murl", ph.murl),
            _photo_field("surl", ph.surl), _photo_field("desc", ph.desc)))
    return "var g_p$%sd=[%s];\n" % (album.aid, ",".join(parts))


DWR_PREFIX = ("callCount=1&scriptSessionId=%24%7BscriptSessionId%7D187&c0-scriptName=AlbumBean"
              "&c0-methodName=getAlbumData&c0-id=0&c0-param0=")
DWR_QUERIES = {
    # kind: (type of parameter 0, rest of the query)
    "list": ("number%3A", "&c0-param1=string%3A&c0-param2=string%3A&c0-param3=number%3A24881696"
                          "&c0-param4=boolean%3Afalse&batchId=530377"),
    "A": ("number%3A", "&c0-param1=string%3A&c0-param2=string%3Afromblog&c0-param3=string%3A24881696"
                       "&c0-param4=boolean%3Afalse&batchId=530377"),
    "B": ("string%3A", "&c0-param1=string%3A&c0-param2=string%3A&c0-param3=number%3A24881696"
                       "&c0-param4=boolean%3Afalse&batchId=530377"),
}
DWR_PATH = "/dwr/call/plaincall/AlbumBean.getAlbumData.dwr"


def parse_data_call(raw_query):
    """(kind, album id) for a query exactly as the client must send it, else None."""
    for kind, (ptype, rest) in DWR_QUERIES.items():
        head = DWR_PREFIX + ptype
        if raw_query.startswith(head) and raw_query.endswith(rest):
            aid = raw_query[len(head):len(raw_query) - len(rest)]
            if aid and "&" not in aid:
                return kind, aid
    return None


def dwr_answer(name):
    value = "null" if name is None else '"%s"' % name
    return "//#DWR-INSERT\r\n//#DWR-REPLY\r\ndwr.engine._remoteHandleCallback('530377','0',%s);\r\n" % value


DWR_BAD_REQUEST = ("//#DWR-INSERT\r\n//#DWR-REPLY\r\ndwr.engine._remoteHandleException('530377','0',"
                   "{javaClassName:'java.lang.Throwable',message:'unexpected query'});\r\n")


def blog_root(member, port):
    return "http://%s%s:%d" % (member, MEMBER_SUFFIX, port)


def blog_album_page(member, port):
    lines = ["<!DOCTYPE html>", "<html><head><meta charset=\"gbk\"/><title>博客相册</title></head><body>",
             "<script type=\"text/javascript\">", "var P = {"]
    if member.nick is not None:
        lines.append("  nickName : '%s'," % member.nick)
    if member.album_url:
        lines.append("  albumUrl : '%s%s'," % (main_root(port), member.album_url))
    lines += ["  userName : '%s'" % member.name, "};", "</script>", "<ul class=\"w-list\">"]
    for a in member.albums:
        href = "%s/album/photos/%s.html" % (blog_root(member.name, port), a.aid)
        src = "http://img5.%s:%d/photo/%s/covers/%s.jpg" % (IMAGE_HOST_A, port, member.name, a.aid)
        link = "<a href=\"%s\" title=\"%s\">" % (href, a.title) if a.piece != "nohref" else "<a title=\"%s\">" % a.title
        count = "~ [%d张]" % len(a.pictures) if a.piece != "nozhang" else "~ [%d pictures]" % len(a.pictures)
        name = "<em>%s</em>" % a.title if a.piece != "noem" else "<span>%s</span>" % a.title
        lines.append("<li class=\"w-cover\">%s<img src=\"%s\"/></a><p>%s <span>%s</span></p></li>"
                     % (link, src, name, count))
    lines += ["</ul>", "</body></html>", ""]
    return "\n".join(lines)


def blog_cover_paths():
    for m in BLOG_MEMBERS.values():
        for a in m.albums:
            path = "/photo/%s/covers/%s.jpg" % (m.name, a.aid)
            PICTURES[path] = Picture(path, "jpeg", 5000)


def blog_photo_page(member, album, port):
    img = "http://img5.%s:%d" % (IMAGE_HOST_A, port)
    entries = []
    for i, (path, desc) in enumerate(album.pictures):
        d = "" if desc is None else ",picDesc:'%s'" % desc
        entries.append("{id:%s%02d,url:'%s%s'%s,w:800,h:600}" % (album.aid, i, img, path, d))
    decoy = "{id:0,url:'%s/photo/%s/decoy/%%s.jpg',picDesc:'不在相册里'}" % (img, member.name)
    return "\n".join([
        "<!DOCTYPE html>",
        "<html><head><meta charset=\"gbk\"/><title>%s</title></head><body>" % album.title,
        "<script type=\"text/javascript\">",
        "// window.picList is filled by the album script further down",
        "var sample = [%s];" % (decoy % "before"),
        "</script>",
        "<div class=\"photos\">载入中</div>",
        "<script type=\"text/javascript\">",
        "window.picList = [%s];" % ",".join(entries),
        "window.photoidsList = [%s];" % ",".join("%s%02d" % (album.aid, i) for i in range(len(album.pictures))),
        "var more = [%s];" % (decoy % "after"),
        "</script>",
        "</body></html>",
        "",
    ])


blog_cover_paths()


# --- text cache ----------------------------------------------------------------

@functools.lru_cache(maxsize=256)
def cached_bytes(kind, key, port):
    """Encoded texts, built once per port: kind picks the builder."""
    if kind == "album_list":
        text = album_list_text(MEMBERS[key], port)
    elif kind == "photo_list":
        member, aid = key
        text = photo_list_text(MEMBERS[member].album(aid))
    elif kind == "blog_album_page":
        text = blog_album_page(BLOG_MEMBERS[key], port)
    elif kind == "blog_photo_page":
        member, aid = key
        text = blog_photo_page(BLOG_MEMBERS[member], BLOG_MEMBERS[member].album(aid), port)
    else:
        raise KeyError(kind)
    return text.encode("gbk")


def placeholder_body(path):
    return photo_images.gif("placeholder:" + path, 16, 16)

