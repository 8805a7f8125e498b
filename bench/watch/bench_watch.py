#!/usr/bin/env python3
"""What a check of many watched members costs: time and requests of
`corvina-cli watch check` against the stand-in, for MEMBERS members of
ALBUMS albums each, once with a ledger that knows none of the albums (every
album new) and once with one that knows them all (nothing new).

    python3 bench/watch/bench_watch.py build/bin/corvina-cli [MEMBERS] [ALBUMS] [LATENCY_MS]

LATENCY_MS (default 0) delays every answer of the stand-in, as a distant
service would.

The stand-in's "ledger<name>" members start with three albums; the rest are
added with its ledger-add control (one picture each). The known-ledger case
copies one real download's album record to every album with sqlite3, so no
pictures are fetched to set it up.
"""
import json
import os
import shutil
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
STANDIN = os.path.join(HERE, "..", "..", "tools", "standin", "standin.py")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def control(port, what):
    with urllib.request.urlopen("http://127.0.0.1:%d/_standin/%s" % (port, what)) as r:
        return r.read().decode()


def requests(port):
    log = control(port, "log")
    return [json.loads(line) for line in log.splitlines() if line.strip()]


def main():
    cli = os.path.abspath(sys.argv[1])
    members = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    albums = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    latency = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    port = free_port()
    server = subprocess.Popen([sys.executable, STANDIN, "--port", str(port), "--no-stdin-watch"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    work = tempfile.mkdtemp(prefix="corvina-watch-bench-")
    try:
        for _ in range(100):
            try:
                control(port, "clear")
                break
            except OSError:
                time.sleep(0.1)
        app = os.path.join(work, "app")
        save = os.path.join(work, "pics")
        os.makedirs(app)
        os.makedirs(save)
        with open(os.path.join(app, "下载器扩展设置.ini"), "w", encoding="utf-8") as f:
            f.write("[网易相册]\n主站=photo.localhost:{0}\n个人站后缀=.blog.localhost:{0}\n图片站A=ph.localhost:{0}\n"
                    "图片站B=bimg.localhost:{0}\n静态站=bst.localhost:{0}\n".format(port))

        def run(*args):
            return subprocess.run([cli, "--app-folder", app] + list(args), capture_output=True, text=True)

        names = ["ledgerbench%03d" % k for k in range(members)]
        for name in names:
            control(port, "ledger-add?member=%s&count=1&albums=%d" % (name, albums - 3))
            run("watch", "add", "http://photo.localhost:%d/%s" % (port, name), "--save", save)

        def timed_check(label):
            control(port, "latency?ms=%d" % latency)
            control(port, "clear")
            start = time.monotonic()
            done = run("watch", "check")
            seconds = time.monotonic() - start
            control(port, "latency?ms=0")
            log = [e for e in requests(port) if not e.get("target", "").startswith("/_standin/")]
            pictures = sum(1 for e in log if e.get("host", "").startswith("img"))
            lines = [line for line in done.stdout.splitlines() if line.count("\t") == 3]
            print("%s, %d ms latency: %d members x %d albums: %.2f s, %d requests (%d pictures), exit %d, first line %r"
                  % (label, latency, members, albums, seconds, len(log), pictures, done.returncode, lines[:1]))

        timed_check("nothing known")

        # One real download of one small album gives the record to copy.
        first = names[0]
        run("download", "http://photo.localhost:%d/%s" % (port, first), "--albums", "2", "--save", save)
        db = sqlite3.connect(os.path.join(app, "ledger.sqlite"))
        site, owner = db.execute("SELECT site, owner FROM albums LIMIT 1").fetchone()
        now = int(time.time())
        for name in names:
            for number in range(albums):
                aid = ("70000000%d" % (number + 1)) if number < 3 else str(700000010 + number - 2)
                count = (5, 3, 600)[number] if number < 3 else 1
                db.execute("INSERT INTO albums(site, owner, album, title, listed, updated) VALUES(?,?,?,?,?,?) "
                           "ON CONFLICT(site, owner, album) DO UPDATE SET listed = excluded.listed",
                           (site, owner.replace(first, name), aid, "t", count, now))
                album_id = db.execute("SELECT id FROM albums WHERE site=? AND owner=? AND album=?",
                                      (site, owner.replace(first, name), aid)).fetchone()[0]
                db.executemany("INSERT OR IGNORE INTO pictures(album, address, root, file, size, state, reason, "
                               "updated) VALUES(?,?,?,?,?,1,'',?)",
                               [(album_id, "a%d" % n, save + "/", "%s/%s/%d.jpg" % (name, aid, n), 8000, now)
                                for n in range(count)])
        db.commit()
        db.close()
        timed_check("everything known")
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
