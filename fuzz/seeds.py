#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target below OUT/<target>/.

The seeds come from the stand-in service's own page and picture builders,
so the fuzzers start from the shapes the parsers meet in the stand-in.
    python3 fuzz/seeds.py OUT
"""
import gzip
import os
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "standin"))

import photo_data as pd  # noqa: E402
import photo_images as pi  # noqa: E402

PORT = 1  # nothing listens there: a data call a walk makes fails at once


def write(out, target, name, data):
    folder = os.path.join(out, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main(out):
    demo = pd.MEMBERS["demo"]
    album_list = pd.album_list_text(demo, PORT)
    blog_page = pd.blog_album_page(pd.BLOG_MEMBERS["blogdemo"], PORT)
    photo_lists = [pd.photo_list_text(a) for a in demo.album_list()[:6]]
    blog_lists = [pd.blog_photo_page(m, a, PORT) for m in pd.BLOG_MEMBERS.values() for a in m.albums[:2]]

    write(out, "albumwalks", "main-list", album_list)
    write(out, "albumwalks", "member-page", blog_page)
    write(out, "albumwalks", "member-page-gbk-nick", pd.blog_album_page(pd.BLOG_MEMBERS["blognonick"], PORT))
    for i, text in enumerate(photo_lists):
        write(out, "photowalks", "main-%d" % i, text)
    for i, text in enumerate(blog_lists):
        write(out, "photowalks", "member-%d" % i, text)

    names = ["x:y*z?w", "...abc...", "? .. ?", "* .. |", "\x03.\x0c.\x0c.", "&amp;lt;b&amp;gt;",
             "  旅行 2013  ", "\x1b[31mred", "a\tb", "照片.jpg", "&nbsp;&nbsp;.&nbsp;."]
    for i, name in enumerate(names):
        write(out, "safefilename", "name-%d" % i, name)
        write(out, "textops", "name-%d" % i, name)
    write(out, "textops", "page", pd.member_page(demo, PORT, True))
    write(out, "textops", "list", album_list[:2000])

    page = pd.member_page(demo, PORT, True).encode("gbk")
    write(out, "gettext", "gzip-page", gzip.compress(page))
    write(out, "gettext", "zlib-list", zlib.compress(album_list.encode("gbk")))
    write(out, "gettext", "plain", page)
    write(out, "gettext", "cut", gzip.compress(blog_lists[0].encode("gbk"))[:300])

    write(out, "ini", "service", "[网易相册]\n主站=photo.localhost:1\n个人站后缀=.blog.localhost:1\n"
          "; comment\n图片站A = \"ph.localhost:1\"\n[其他]\nn=-5\nbig=99999999999\n")
    write(out, "ini", "utf16", "\ufeff[a]\nk=v\n".encode("utf-16-le"))
    write(out, "ini", "gbk", "[网易相册]\n主站=photo\n".encode("gbk"))

    write(out, "settings", "empty", b"")
    write(out, "settings", "zeros", bytes(19808))
    write(out, "settings", "short", bytes(range(256)) * 8)

    write(out, "cookies", "export",
          "# Netscape HTTP Cookie File\n"
          ".imp.localhost\tTRUE\t/\tFALSE\t4000000000\tplain\tv1\n"
          "#HttpOnly_.imp.localhost\tTRUE\t/\tFALSE\t4000000000\thidden\tv2\n"
          "imp.localhost\tFALSE\t/p\tTRUE\t0\t__Secure-s\tv3\n"
          "a.localhost\tFALSE\t/\tFALSE\t1.8e9\tn\n")
    write(out, "cookies", "hostile", "a\tFALSE\t/\tFALSE\t1e300\tn\tv\na\tFALSE\t/\tFALSE\tnan\tn\tv\n")

    for kind in pi.FORMATS:
        write(out, "picturetype", kind, pi.picture(kind, 7, 8, 8)[:256])
    write(out, "picturetype", "text", b"<html>404</html>")

    # Retry-After: the clock (2015-10-21 07:27:30), the longest wait (300 s),
    # the refusal number, then the header block.
    def busy(name, block, longest=300, refusal=1):
        head = (1445412450).to_bytes(8, "little", signed=True) + longest.to_bytes(8, "little", signed=True)
        write(out, "retryafter", name, head + bytes([refusal]) + block.encode("latin-1"))
    busy("seconds", "HTTP/1.1 429 Too Many Requests\r\nRetry-After: 5\r\n\r\n")
    busy("zeros", "HTTP/1.1 503 x\r\nRetry-After: 0000000005\r\n")
    busy("date", "HTTP/1.1 503 x\r\nRetry-After: Wed, 21 Oct 2015 07:28:00 GMT\r\n")
    busy("far-year", "HTTP/1.1 429 x\r\nRetry-After: Fri, 01 Jan 999999999 00:00:00 GMT\r\n", 86400)
    busy("none", "HTTP/1.1 503 x\r\nContent-Length: 0\r\n", 30, 7)


if __name__ == "__main__":
    main(sys.argv[1])
