"""Tests of the photo album stand-in: run with `python3 -m unittest` in
tools/standin.

The server tests read the pages with a small model of the client's
marker rules (extract between markers, split, address completion), so a
page that breaks the client's expectations fails here, and the results
are compared with what README.md promises to other test writers.
"""
import gzip
import http.client
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import photo_images  # noqa: E402


# --- the client's marker rules, as far as these tests need them -------------------

class Cursor:
    """A text that extractions with "consume" cut from the front."""

    def __init__(self, text):
        self.text = text

    def between(self, start, end, consume=True):
        i = self.text.find(start)
        if i < 0:
            return ""
        rest = self.text[i + len(start):]
        if consume:
            self.text = rest
        j = rest.find(end)
        return rest[:j] if j >= 0 else ""


def between(text, start, end):
    return Cursor(text).between(start, end, consume=False)


def complete(rel, port):
    slash = rel.find("/", 1)
    if slash >= 1:
        server, rest = rel[:slash], rel[slash:]
        host = "ph.localhost" if rel.find("/photo/", 1) >= 1 else "bimg.localhost"
        return "http://img%s.%s:%d%s" % (server, host, port, rest)
    host = "ph.localhost" if "/photo/" in rel else "bimg.localhost"
    return "http://img.%s:%d%s" % (host, port, rel)


def leading_int(text):
    text = text.lstrip()
    digits = ""
    for ch in text:
        if not ch.isdigit():
            break
        digits += ch
    return int(digits) if digits else 0


# --- server fixture -------------------------------------------------------------------

class Server:
    def __init__(self):
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "standin.py"), "--port", "0"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.proc.stdout.readline().decode().split()
        self.port = int(line[1])
        self.cookies = {}

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)
        self.proc.stdout.close()

    def get(self, url, gzip_ok=True, cookies=True):
        """(status, headers dict with lower-case names, raw body, text body)."""
        assert url.startswith("http://")
        hostport, _, path = url[7:].partition("/")
        host = hostport.split(":")[0]
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        headers = {"Host": hostport}
        if gzip_ok:
            headers["Accept-Encoding"] = "gzip, deflate"
        if cookies and self.cookies:
            headers["Cookie"] = "; ".join("%s=%s" % kv for kv in self.cookies.items())
        try:
            conn.request("GET", "/" + path, headers=headers)
            resp = conn.getresponse()
            raw = resp.read()
            hdrs = {k.lower(): v for k, v in resp.getheaders()}
            for k, v in resp.getheaders():
                if k.lower() == "set-cookie":
                    name, _, rest = v.partition("=")
                    value = rest.split(";")[0]
                    domain = [a.strip()[7:] for a in v.split(";") if a.strip().lower().startswith("domain=")]
                    if not domain or host.endswith(domain[0].lstrip(".")):
                        self.cookies[name] = value
            status = resp.status
        finally:
            conn.close()
        body = gzip.decompress(raw) if "gzip" in hdrs.get("content-encoding", "") else raw
        return status, hdrs, raw, body.decode("gbk", "replace")

    def get_follow(self, url):
        for _ in range(5):
            status, hdrs, raw, text = self.get(url)
            if status not in (301, 302):
                return status, hdrs, raw, text
            url = hdrs["location"]
        raise AssertionError("too many redirects")


DWR = ("http://photo.localhost:%d/photo/%s/dwr/call/plaincall/AlbumBean.getAlbumData.dwr?callCount=1"
       "&scriptSessionId=%%24%%7BscriptSessionId%%7D187&c0-scriptName=AlbumBean&c0-methodName=getAlbumData"
       "&c0-id=0&c0-param0=")
DWR_LIST_REST = ("&c0-param1=string%3A&c0-param2=string%3A&c0-param3=number%3A24881696"
                 "&c0-param4=boolean%3Afalse&batchId=530377")
DWR_A_REST = ("&c0-param1=string%3A&c0-param2=string%3Afromblog&c0-param3=string%3A24881696"
              "&c0-param4=boolean%3Afalse&batchId=530377")


def list_albums(srv, address):
    """The main-host album list walk: a list of dicts, or an error text."""
    port = srv.port
    _, _, _, page = srv.get(address)
    owner = between(page, "photo163HostName:'", "'") or between(page, "hostName : '", "'")
    if not owner:
        return "no host name"
    list_url = Cursor(page).between("albumUrl : '", "'")
    if not list_url:
        home = ("http://%s.blog.localhost:%d/album/" % (owner, port) if address.find("blog", 2) >= 2
                else "http://photo.localhost:%d/%s" % (port, owner))
        list_url = Cursor(srv.get(home)[3]).between("albumUrl : '", "'")
    _, _, _, text = srv.get(list_url)
    albums = []
    for piece in text.split("{id:")[1:]:
        c = Cursor(piece)
        a = {"id": piece.split(",")[0] if "," in piece else "", "flags": 0}
        a["title"] = c.between("name:'", "'")
        a["desc"] = c.between("desc:'", "'").replace("\\r", "").replace("\\n", "\r\n")
        au = c.between("au:", ",")
        a["count"] = leading_int(c.between("count:", ","))
        cover = c.between("curl:'", "'")
        purl = c.between("purl:'", "'")
        if cover:
            cover = complete(cover, port)
        static = "http://bst.localhost:%d" % port
        if a["count"] == 0:
            cover = static + "/image/default/none160.gif"
        au = au.strip()
        if not purl:
            if au == "2":
                a["flags"] = 2
            elif au == "4":
                a["flags"] = 4
                cover = cover or static + "/image/default/fwxhy.gif"
            elif au == "8":
                a["flags"] = 1
                cover = cover or static + "/image/default/fwxqa.gif"
            elif au != "0":
                a["flags"] = 1
                cover = static + "/photo/image/default/fwxmm.gif"
            if au == "8":
                purl = a["id"]
            else:
                try:
                    _, _, _, answer = srv.get(DWR % (port, owner) + "number%3A" + a["id"] + DWR_LIST_REST)
                except (ConnectionError, http.client.HTTPException):
                    continue
                if not answer:
                    continue
                purl = Cursor(answer).between("',\"", "\");") or a["id"]
        a["cover"], a["list"] = cover, purl
        albums.append(a)
    return albums


def list_photos(srv, member, album):
    """The main-host photo walk for an album of list_albums: [(address, description)]."""
    port = srv.port
    purl = album["list"]
    if len(purl) < 20:
        _, _, _, answer = srv.get(DWR % (port, member) + "number%3A" + purl + DWR_A_REST)
        url = "http://" + Cursor(answer).between(",\"", "\"")
        if ".js" not in url:
            return []
    else:
        url = "http://" + purl
    text = srv.get(url)[3]
    if len(text) < 10:
        _, _, _, answer = srv.get(DWR % (port, member) + "string%3A" + album["id"] + DWR_LIST_REST)
        url = "http://" + Cursor(answer).between(",\"", "\"")
        if ".js" not in url:
            return []
        text = srv.get(url)[3]
    out = []
    for piece in text.split("{id:")[1:]:
        c = Cursor(piece)
        o, m, s = c.between("ourl:'", "'"), c.between("murl:'", "'"), c.between("surl:'", "'")
        address = o or m or s
        if not address:
            continue
        out.append((complete(address, port), c.between("desc:'", "'") or album["title"]))
    return out


def cut(text, start, end):
    i = text.rfind(start)
    if i >= 0:
        text = text[i + len(start):]
    j = text.find(end)
    return text[:j] if j >= 0 else text


# --- tests ---------------------------------------------------------------------------------

class PictureTest(unittest.TestCase):
    MAGIC = {"jpeg": b"\xff\xd8", "png": b"\x89P", "gif": b"GIF", "bmp": b"BM", "tiff": b"II"}

    def test_sizes_magic_and_determinism(self):
        for kind in photo_images.FORMATS:
            for size in (0, 1024, 30000, 600 * 1024):
                with self.subTest(kind=kind, size=size):
                    data = photo_images.picture(kind, "a/b.jpg", 32, 24, size)
                    smallest = len(photo_images.picture(kind, "a/b.jpg", 32, 24, 0))
                    self.assertTrue(data.startswith(self.MAGIC[kind]))
                    self.assertEqual(len(data), max(size, smallest))
                    self.assertEqual(data, photo_images.picture(kind, "a/b.jpg", 32, 24, size))
                    self.assertNotEqual(data, photo_images.picture(kind, "a/c.jpg", 32, 24, size))

    def test_padding_reaches_sizes_across_segment_boundaries(self):
        # A few bytes above the bare picture cannot always be padded exactly
        # (a padding unit has a fixed overhead); from 12 bytes on every size can.
        for kind in photo_images.FORMATS:
            smallest = len(photo_images.picture(kind, "p", 32, 24, 0))
            for extra in (1, 3, 4, 5, 12, 255, 256, 257, 258, 65536, 65537, 65538, 65539, 65540, 131076):
                with self.subTest(kind=kind, extra=extra):
                    got = len(photo_images.picture(kind, "p", 32, 24, smallest + extra)) - smallest
                    if extra >= 12:
                        self.assertEqual(got, extra)
                    else:
                        self.assertTrue(extra <= got <= 12, got)

    def test_structure(self):
        # JPEG: the segments chain from SOI to SOS, the data ends with EOI.
        data = photo_images.jpeg("s", 40, 16, 70000)
        pos, markers = 2, []
        while data[pos + 1] != 0xDA:
            self.assertEqual(data[pos], 0xFF)
            markers.append(data[pos + 1])
            pos += 2 + struct.unpack(">H", data[pos + 2:pos + 4])[0]
        self.assertTrue({0xDB, 0xC0, 0xC4}.issubset(markers))
        self.assertTrue(data.endswith(b"\xff\xd9"))
        # PNG: every chunk's CRC holds and the image data inflates to the rows.
        data = photo_images.png("s", 10, 3, 5000)
        pos, idat = 8, b""
        while pos < len(data):
            length = struct.unpack(">I", data[pos:pos + 4])[0]
            kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
            self.assertEqual(struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0],
                             zlib.crc32(kind + body) & 0xFFFFFFFF)
            idat += body if kind == b"IDAT" else b""
            pos += 12 + length
        self.assertEqual(kind, b"IEND")
        self.assertEqual(len(zlib.decompress(idat)), 3 * (1 + 10 * 3))
        # BMP: the header's sizes match the file.
        data = photo_images.bmp("s", 5, 3, 4000)
        self.assertEqual(struct.unpack("<I", data[2:6])[0], 4000)
        self.assertEqual(struct.unpack("<I", data[34:38])[0], 3 * 16)

    @unittest.skipUnless(shutil.which("gdk-pixbuf-csource"), "needs gdk-pixbuf-csource to decode pictures")
    def test_a_real_decoder_reads_every_format(self):
        with tempfile.TemporaryDirectory() as tmp:
            for kind in photo_images.FORMATS:
                path = os.path.join(tmp, "p" + photo_images.EXTENSION[kind])
                with open(path, "wb") as f:
                    f.write(photo_images.picture(kind, "decode", 40, 20, 70000))
                run = subprocess.run(["gdk-pixbuf-csource", "--raw", path], capture_output=True)
                with self.subTest(kind=kind):
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertEqual(run.stderr, b"")


class ServiceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.srv = Server()
        cls.port = cls.srv.port

    @classmethod
    def tearDownClass(cls):
        cls.srv.stop()

    def setUp(self):
        self.srv.cookies.clear()

    def url(self, host, path):
        return "http://%s:%d%s" % (host, self.port, path)

    def login(self):
        status, _, _, text = self.srv.get_follow(self.url("login.localhost", "/login?user=demo&pass=demo"))
        self.assertEqual(status, 200)
        self.assertIn("登录成功", text)

    def test_demo_album_list_without_and_with_login(self):
        name = "photo.localhost:%d/photo/demo/pl/%%s.js" % self.port
        static = "http://bst.localhost:%d" % self.port
        cover = "http://img12.ph.localhost:%d/photo/demo/covers/%%s.jpg" % self.port
        expected = {  # id: (title, flags, count, list without login, cover)
            "101": ("春天的花", 0, 6, name % 101, cover % 101),
            "102": ("旅行/2013: 夏?", 0, 7, name % 102, cover % 102),
            "103": ("同名相册", 0, 2, name % 103, cover % 103),
            "104": ("同名相册", 0, 2, name % 104, cover % 104),
            "105": ("私密相册", 2, 3, "105", cover % 105),
            "106": ("好友相册", 4, 2, "106", static + "/image/default/fwxhy.gif"),
            "107": ("加密相册", 1, 2, "107", static + "/image/default/fwxqa.gif"),
            "108": ("其他权限", 1, 1, name % 108, static + "/photo/image/default/fwxmm.gif"),
            "109": ("空相册", 0, 0, name % 109, static + "/image/default/none160.gif"),
            "110": ("需要数据调用", 0, 2, name % 110, cover % 110),
            "112": ("有地址的其他权限", 0, 1, name % 112, cover % 112),
            "114": ("过期列表", 0, 2, name % "old/114", cover % 114),
            "115": ("大小窗口", 0, 8, name % 115, cover % 115),
            "116": ("格式错配", 0, 8, name % 116, cover % 116),
            "117": ("好友有封面", 4, 1, "117", cover % 117),
        }
        albums = list_albums(self.srv, self.url("photo.localhost", "/demo"))
        got = {a["id"]: (a["title"], a["flags"], a["count"], a["list"], a["cover"]) for a in albums}
        self.assertEqual(got, expected)
        self.assertEqual([a["id"] for a in albums], sorted(expected))
        self.assertEqual(albums[0]["desc"], "春天\r\n在公园拍的")

        self.login()
        after = {a["id"]: a["list"] for a in list_albums(self.srv, self.url("photo.localhost", "/demo"))}
        for aid in ("105", "106", "117"):
            self.assertEqual(after[aid], name % aid)
        self.assertEqual(after["107"], "107")

    def test_member_page_variants(self):
        cases = [  # typed address, album ids the walk finds
            ("/hostonly", ["500000001", "500000002"]),
            ("/demo/about", None),  # names the member only: the walk opens /demo
            ("/weblogger", ["500000101", "500000102"]),  # albumUrl found on the per-member host
            ("/empty", []),
        ]
        for path, ids in cases:
            with self.subTest(path=path):
                albums = list_albums(self.srv, self.url("photo.localhost", path))
                if ids is None:
                    self.assertEqual(len(albums), 15)
                else:
                    self.assertEqual([a["id"] for a in albums], ids)
        self.assertEqual(list_albums(self.srv, self.url("photo.localhost", "/nohost")), "no host name")
        _, _, _, page = self.srv.get(self.url("photo.localhost", "/hostonly"))
        self.assertNotIn("photo163HostName", page)

    def test_encoding_headers_follow_the_member(self):
        cases = [  # url, gzip when accepted, charset named
            (self.url("photo.localhost", "/demo"), True, True),
            (self.url("photo.localhost", "/photo/demo/albums.js"), True, False),
            (self.url("photo.localhost", "/hostonly"), False, True),
            (self.url("photo.localhost", "/photo/hostonly/albums.js"), False, True),
            (self.url("blogdemo.blog.localhost", "/album/"), True, False),
            (self.url("blogplain.blog.localhost", "/album/photos/201.html"), False, True),
        ]
        for url, gz, charset in cases:
            with self.subTest(url=url):
                _, hdrs, raw, text = self.srv.get(url)
                self.assertEqual("gzip" in " ".join(hdrs.values()), gz)
                self.assertEqual("charset=GBK" in hdrs["content-type"], charset)
                _, hdrs, raw, plain = self.srv.get(url, gzip_ok=False)
                self.assertNotIn("gzip", " ".join(hdrs.values()))
                self.assertEqual(plain, text)
                self.assertIn(str(self.port), text)

    def test_data_call_forms(self):
        base = DWR % (self.port, "demo")
        b_rest = DWR_LIST_REST
        list_name = '"photo.localhost:%d/photo/demo/pl/110.js");' % self.port
        cases = [  # query after "c0-param0=", expected piece of the answer
            ("number%3A110" + DWR_LIST_REST, list_name),
            ("number%3A110" + DWR_A_REST, list_name),
            ("string%3A110" + b_rest, list_name),
            ("number%3A110" + DWR_LIST_REST + "&_latency=1", list_name),
            ("number%3A999" + DWR_LIST_REST, "'0',null);"),
            ("number%3A105" + DWR_A_REST, "'0',null);"),  # login album without the cookie
            ("number%3A110" + DWR_LIST_REST.replace("24881696", "1"), "_remoteHandleException"),
            ("string%3A110" + DWR_A_REST, "_remoteHandleException"),
            ("number%3A111" + DWR_LIST_REST, ""),
        ]
        for query, piece in cases:
            with self.subTest(query=query):
                status, _, raw, text = self.srv.get(base + query)
                self.assertEqual(status, 200)
                if piece:
                    self.assertIn(piece, text)
                else:
                    self.assertEqual(raw, b"")
        with self.assertRaises((ConnectionError, http.client.HTTPException)):
            self.srv.get(base + "number%3A113" + DWR_LIST_REST)

    def test_photo_lists(self):
        port = self.port
        albums = {a["id"]: a for a in list_albums(self.srv, self.url("photo.localhost", "/demo"))}
        self.assertEqual(list_photos(self.srv, "demo", albums["101"]), [
            ("http://img12.ph.localhost:%d/photo/demo/101/p1.jpg" % port, "桃花"),
            ("http://img3.ph.localhost:%d/photo/demo/101/p2m.png" % port, "梨花"),
            ("http://img7.bimg.localhost:%d/demo/101/p3s.gif" % port, "桃花"),
            ("http://img.bimg.localhost:%d/demo-101-p5.bmp" % port, "春天的花"),
            ("http://img12.ph.localhost:%d/photo/demo/101/p6.jpg" % port, "春天的花"),
        ])
        descs = [d for _, d in list_photos(self.srv, "demo", albums["102"])]
        self.assertEqual(descs[:3], ["C:\\Windows\\evil.jpg", "../../escape.jpg", "/tmp/evil.jpg"])
        self.assertEqual(len(descs[3]), 300)
        self.assertEqual([len(list_photos(self.srv, "demo", albums[i])) for i in ("109", "110", "114", "108")],
                         [0, 2, 2, 1])
        for aid in ("105", "106", "107", "117"):  # login albums without the cookie
            self.assertEqual(list_photos(self.srv, "demo", albums[aid]), [], aid)
        self.login()
        self.assertEqual([d for _, d in list_photos(self.srv, "demo", albums["105"])], ["私密1", "私密2", "私密3"])
        self.assertEqual(len(list_photos(self.srv, "demo", albums["107"])), 2)

    def test_member_host_pages(self):
        port = self.port
        _, _, _, page = self.srv.get(self.url("blogdemo.blog.localhost", "/album/"))
        c = Cursor(page)
        self.assertEqual(c.between("nickName : '", "'"), "博客演示")
        found = []
        for piece in c.text.split('<li class="w-cover')[1:]:
            pc = Cursor(piece)
            href = pc.between('href="', '"')
            if not href:
                continue
            title = pc.between('title="', '"')
            pc.between('src="', '"')
            i = pc.text.find("<em>")
            if i >= 0:
                pc.text = pc.text[i + 4:]
            found.append((href, title, leading_int(pc.between("~ [", "张"))))
        root = "http://blogdemo.blog.localhost:%d/album/photos/" % port
        self.assertEqual(found, [(root + "201.html", "博客春天", 4), (root + "202.html", "秋天", 3),
                                 (root + "203.html", "冬天", 0), (root + "204.html", "夏天/海边?", 2)])
        _, _, _, page = self.srv.get(root + "201.html")
        listed = []
        for piece in cut(page, "window.picList", "photoidsList").split(",url:'")[1:]:
            listed.append((piece.split("'")[0], between(piece, ",picDesc:'", "'") or "博客春天"))
        img = "http://img5.ph.localhost:%d/photo/blogdemo/201/" % port
        self.assertEqual(listed, [(img + "1.jpg", "海边"), (img + "2.png", "山顶"), (img + "3.jpg", "博客春天"),
                                  (img + "4.gif", "海边")])
        self.assertEqual(page.count("window.picList"), 2)
        self.assertIn("decoy", page)
        status, _, _, page = self.srv.get(self.url("blognonick.blog.localhost", "/album/"))
        self.assertNotIn("nickName", page)

    def test_pictures_and_placeholders(self):
        a = self.srv.get(self.url("img12.ph.localhost", "/photo/demo/101/p1.jpg"), gzip_ok=True)
        b = self.srv.get(self.url("img1.ph.localhost", "/photo/demo/101/p1.jpg"), gzip_ok=False)
        self.assertEqual((a[0], len(a[2]), a[2][:2]), (200, 40000, b"\xff\xd8"))
        self.assertEqual(a[2], b[2])
        self.assertNotIn("content-encoding", a[1])
        cases = [  # host, path, status, length, first bytes
            ("img12.ph.localhost", "/photo/demo/115/huge.jpg", 200, 614400, b"\xff\xd8"),
            ("img12.ph.localhost", "/photo/demo/115/empty.jpg", 200, 0, b""),
            ("img12.ph.localhost", "/photo/demo/115/huge_nolen.jpg", 200, 614400, b"\xff\xd8"),
            ("img12.ph.localhost", "/photo/demo/115/gone.jpg", 404, 3000, b"<html"),
            ("img12.ph.localhost", "/photo/demo/116/png_as.jpg", 200, 8000, b"\x89PNG"),
            ("img12.ph.localhost", "/photo/demo/116/tiff_as.jpg", 200, 8000, b"II*\x00"),
            ("img7.bimg.localhost", "/demo/101/p3s.gif", 200, 12000, b"GIF89a"),
            ("img8.ph.localhost", "/photo/bench/400000001/1999.jpg", 200, 28672 + 1999 * 977 % 4096, b"\xff\xd8"),
            ("img8.ph.localhost", "/photo/bench/400000001/2000.jpg", 404, None, b"<html"),
            ("img9.ph.localhost", "/photo/big/300000004/3.jpg", 200, None, b"\xff\xd8"),
            ("img9.ph.localhost", "/photo/big/300000004/4.jpg", 404, None, b"<html"),
            ("bst.localhost", "/photo/image/default/fwxmm.gif", 200, 1088, b"GIF89a"),
            ("bst.localhost", "/image/default/none160.gif", 200, 1088, b"GIF89a"),
        ]
        for host, path, status, length, head in cases:
            with self.subTest(path=path):
                st, _, raw, _ = self.srv.get(self.url(host, path), gzip_ok=False)
                self.assertEqual(st, status)
                self.assertTrue(raw.startswith(head))
                if length is not None:
                    self.assertEqual(len(raw), length)
        self.assertNotIn("content-length", self.srv.get(self.url("img1.ph.localhost", "/photo/demo/115/huge_nolen.jpg"))[1])
        with self.assertRaises((ConnectionError, http.client.HTTPException)):
            self.srv.get(self.url("img12.ph.localhost", "/photo/demo/115/reset.jpg"))

    def test_trickle_control_slows_only_picture_hosts(self):
        picture = self.url("img12.ph.localhost", "/photo/demo/101/p1.jpg")
        whole = self.srv.get(picture, gzip_ok=False)[2]
        self.srv.get(self.url("control.localhost", "/_standin/trickle?bytes=10000&ms=150"))
        try:
            started = time.monotonic()
            self.assertEqual(self.srv.get(picture, gzip_ok=False)[2], whole)
            self.assertGreaterEqual(time.monotonic() - started, 0.45)  # four chunks, a pause after each
            self.assertEqual(self.srv.get(self.url("photo.localhost", "/demo"))[0], 200)
        finally:
            self.srv.get(self.url("control.localhost", "/_standin/trickle?bytes=0"))

    def test_cover_traps(self):
        def cover(n):
            return self.url("img5.ph.localhost", "/photo/covertraps/covers/%d.jpg" % (600000101 + n))

        status, _, raw, _ = self.srv.get(cover(0), gzip_ok=False)
        self.assertEqual((status, raw[:2]), (200, b"\xff\xd8"))
        status, hdrs, raw, _ = self.srv.get(cover(4), gzip_ok=False)
        self.assertEqual((status, hdrs["content-type"], raw[:5]), (500, "text/html", b"<html"))
        started = time.monotonic()
        status, _, slow, _ = self.srv.get(cover(3), gzip_ok=False)
        self.assertEqual((status, slow[:2], len(slow)), (200, b"\xff\xd8", 3000))
        self.assertGreaterEqual(time.monotonic() - started, 1.5)
        # The endless cover keeps coming as fast as it is read; the dripping
        # one brings 1 KiB a second. Neither announces a length.
        for n, wanted, at_least in ((1, 4 << 20, 0.0), (2, 2048, 1.0)):
            with self.subTest(cover=n):
                conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
                try:
                    started = time.monotonic()
                    conn.request("GET", "/photo/covertraps/covers/%d.jpg" % (600000101 + n),
                                 headers={"Host": "img5.ph.localhost:%d" % self.port})
                    resp = conn.getresponse()
                    self.assertIsNone(resp.getheader("Content-Length"))
                    body = b""
                    while len(body) < wanted:
                        body += resp.read1(wanted - len(body))
                    self.assertTrue(body.startswith(b"\xff\xd8"))
                    self.assertGreaterEqual(time.monotonic() - started, at_least)
                finally:
                    conn.close()

    def test_refusal_controls_answer_first_requests_and_log_statuses(self):
        import json
        pic = lambda name: self.url("img1.refuse.ph.localhost", "/photo/demo/101/%s.jpg" % name)
        ctl = lambda q: self.srv.get(self.url("control.localhost", "/_standin/" + q))
        self.assertEqual(ctl("refuse?status=429")[0], 400)  # a host is required
        ctl("clear")
        ctl("refuse?host=refuse.ph.localhost&status=503&retry_after=7&times=2&path=/photo/demo/101/p")
        try:
            for expected in (503, 503, 200):
                status, hdrs, _, _ = self.srv.get(pic("p1"), gzip_ok=False)
                self.assertEqual(status, expected)
                self.assertEqual(hdrs.get("retry-after"), "7" if expected == 503 else None)
            # Another path prefix, another host: not refused.
            self.assertEqual(self.srv.get(self.url("img1.refuse.ph.localhost", "/photo/demo/102/a1.jpg"))[0], 200)
            self.assertEqual(self.srv.get(self.url("img1.ph.localhost", "/photo/demo/101/p1.jpg"))[0], 200)
            ctl("refuse?host=refuse.ph.localhost&status=reset")
            with self.assertRaises((ConnectionError, http.client.HTTPException)):
                self.srv.get(pic("p6"), gzip_ok=False)
            self.assertEqual(self.srv.get(pic("p6"), gzip_ok=False)[0], 200)
        finally:
            ctl("refuse?host=refuse.ph.localhost&status=0")
        log = [json.loads(line) for line in ctl("log")[2].decode().splitlines()]
        statuses = [e["status"] for e in log if e["host"] == "img1.refuse.ph.localhost"]
        self.assertEqual(statuses, [503, 503, 200, 200, "reset", 200])
        self.assertTrue(all(isinstance(e["t"], float) for e in log))

    def test_rate_limit_answers_429_beyond_the_rate(self):
        import json
        ctl = lambda q: self.srv.get(self.url("control.localhost", "/_standin/" + q))
        ctl("ratelimit?host=limited.ph.localhost&rps=3")
        statuses = []
        for _ in range(5):
            status, hdrs, _, _ = self.srv.get(self.url("img1.limited.ph.localhost", "/photo/demo/101/p1.jpg"))
            statuses.append((status, hdrs.get("retry-after")))
        self.assertEqual(statuses[:3], [(200, None)] * 3)
        self.assertEqual(statuses[3:], [(429, "1")] * 2)
        time.sleep(1.05)
        self.assertEqual(self.srv.get(self.url("img1.limited.ph.localhost", "/photo/demo/101/p1.jpg"))[0], 200)
        self.assertEqual(json.loads(ctl("ratelimit?host=limited.ph.localhost&rps=0")[2]), {"refused": 2})

    def test_login_rules(self):
        status, _, _, text = self.srv.get(self.url("login.localhost", "/login?user=demo&pass=wrong"))
        self.assertEqual((status, self.srv.cookies), (200, {}))
        self.assertIn("用户名或密码错误", text)
        status, hdrs, _, _ = self.srv.get(self.url("login.localhost", "/login?user=demo&pass=demo"))
        self.assertEqual(status, 302)
        self.assertIn("Domain=.localhost", hdrs["set-cookie"])
        self.assertTrue(hdrs["location"].startswith("http://photo.localhost:%d/login/session" % self.port))
        status, _, _, _ = self.srv.get(self.url("photo.localhost", "/login/session?token=guess"))
        self.assertEqual(status, 404)

    def test_big_member_lists_quickly(self):
        started = time.monotonic()
        _, _, _, text = self.srv.get(self.url("photo.localhost", "/photo/big/albums.js"))
        self.assertEqual(text.count("{id:"), 10000)
        again = time.monotonic()
        self.srv.get(self.url("photo.localhost", "/photo/big/albums.js"))
        self.assertLess(time.monotonic() - again, 2.0)
        self.assertLess(again - started, 10.0)
        _, _, _, text = self.srv.get(self.url("photo.localhost", "/photo/bench/pl/400000001.js"))
        self.assertEqual(text.count("{id:"), 2000)


if __name__ == "__main__":
    unittest.main()
