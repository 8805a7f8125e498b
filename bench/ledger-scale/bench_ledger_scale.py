#!/usr/bin/env python3
"""What a heavy user's ledger costs: the commands a person runs every day,
timed with a ledger of 10,000 / 100,000 / 1,000,000 recorded pictures (and
with an empty one), against the stand-in service.

    python3 bench/ledger-scale/bench_ledger_scale.py BUILD_DIR [SIZES] [REPEAT]

SIZES is a comma-separated list of picture counts (default
10000,100000,1000000), REPEAT the runs of each command (default 3; the
median is printed). LATENCY_MS (default 20) delays each answer of the
stand-in during the downloads; the watch check runs without latency, so
that its figure is the program's own work. KEEP=1 leaves the ledgers and
save folders (their folder is printed) for a closer look.

The ledger is the program's own schema (an empty ledger is made by a real
download first), filled with synthetic rows: 200 watched members
"ledgerw000".."ledgerw199" whose three albums the stand-in lists hold every
recorded picture (about 300 bytes a picture with its index entries), all
below the save path the downloads use. Only the files of the downloaded
album and of the pictures recorded with a shared print (one in 500, pairs,
for duplicates to find) are on disk.

Rows (each wall seconds and peak memory, medians):
  download 50      one 50-picture album downloaded ("total"), and when its
                   first picture was asked for (from the process start)
  download missing the same album again with --missing: nothing is missing
  scan             the same album's member scanned: every file known
  status           the member's status with its save path
  duplicates       the groups of identical pictures over every save path
  watch check      200 watched members, nothing new; with the statx calls
                   the check made (strace, a run of its own)
  window ready     the window program from its start to the end of its
                   start-up (window_start_driver, when it was built)
"""
import hashlib
import json
import os
import shutil
import signal
import socket
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
STANDIN = os.path.join(HERE, "..", "..", "tools", "standin", "standin.py")
MEMBER = "ledgerscale"  # the member whose album is downloaded
WATCHED = 200
SHARED_EVERY = 500  # one picture in this many shares its print with the next


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Standin:
    def __init__(self):
        self.port = free_port()
        self.server = subprocess.Popen([sys.executable, STANDIN, "--port", str(self.port), "--no-stdin-watch"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            try:
                self.control("clear")
                return
            except OSError:
                time.sleep(0.1)
        raise SystemExit("bench-ledger-scale: the stand-in did not start")

    def control(self, what):
        with urllib.request.urlopen("http://127.0.0.1:%d/_standin/%s" % (self.port, what)) as r:
            return r.read().decode()

    def log(self):
        return [json.loads(line) for line in self.control("log").splitlines() if line.strip()]

    def address(self, member):
        return "http://photo.localhost:%d/%s" % (self.port, member)

    def stop(self):
        self.server.terminate()
        self.server.wait()


def write_app_folder(app, port):
    os.makedirs(app, exist_ok=True)
    with open(os.path.join(app, "下载器扩展设置.ini"), "w", encoding="utf-8") as f:
        f.write("[网易相册]\n主站=photo.localhost:{0}\n个人站后缀=.blog.localhost:{0}\n图片站A=ph.localhost:{0}\n"
                "图片站B=bimg.localhost:{0}\n静态站=bst.localhost:{0}\nPassingRetries=0\n".format(port))


def timed(cmd, work):
    """(wall seconds, peak RSS MiB, start time, exit status) of one run."""
    out = os.path.join(work, "time.out")
    start = time.time()
    done = subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", out] + cmd, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    wall = time.time() - start
    with open(out) as f:
        fields = f.read().split()
    return wall, int(fields[-1]) / 1024.0, start, done.returncode


def statx_calls(cmd, work):
    trace = os.path.join(work, "strace.out")
    subprocess.run(["strace", "-f", "-c", "-o", trace, "-e", "trace=statx,newfstatat,stat,lstat,fstatat64"] + cmd,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    calls = 0
    with open(trace) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 5 and parts[-1] in ("statx", "newfstatat", "stat", "lstat") and parts[3].isdigit():
                calls += int(parts[3])
    return calls


def fill_ledger(path, root, owner_of, site, pictures, shared_files):
    """Synthetic rows: pictures spread over the watched members' three albums."""
    db = sqlite3.connect(path)
    now = int(time.time())
    per_album = max(1, pictures // (WATCHED * 3))
    listed = {"700000001": 5, "700000002": 3, "700000003": 600}
    n = 0
    with db:
        for m in range(WATCHED):
            name = "ledgerw%03d" % m
            owner = owner_of(name)
            for aid, count in listed.items():
                cur = db.execute("INSERT INTO albums(site, owner, album, title, listed, updated) VALUES(?,?,?,?,?,?) "
                                 "ON CONFLICT(site, owner, album) DO UPDATE SET listed = excluded.listed",
                                 (site, owner, aid, "相册" + aid, count, now))
                album_id = db.execute("SELECT id FROM albums WHERE site=? AND owner=? AND album=?",
                                      (site, owner, aid)).fetchone()[0]
                rows = []
                for k in range(per_album):
                    file = "%s/相册%s/图片%06d.jpg" % (name, aid, k)
                    size = 20000 + (n % 40000)
                    if n % SHARED_EVERY in (0, 1):
                        # a pair with one print, both files there
                        size = 1000 + (n // SHARED_EVERY) % 3000
                        key = b"shared-%d" % (n // SHARED_EVERY)
                        digest = hashlib.md5(key).hexdigest()
                        shared_files.append((os.path.join(root, file), key, size))
                    else:
                        digest = hashlib.md5(b"%d" % n).hexdigest()
                    rows.append((album_id, "http://img6.ph.localhost/photo/%s/%s/%d.jpg" % (name, aid, k + 1), root,
                                 file, size, now, digest))
                    n += 1
                db.executemany("INSERT OR IGNORE INTO pictures(album, address, root, file, size, state, reason, "
                               "updated, hash, copy_of) VALUES(?,?,?,?,?,1,'',?,?,'')", rows)
            db.execute("INSERT OR IGNORE INTO watched(address, site, save, added) VALUES(?,?,?,?)",
                       (WATCH_ADDRESS % name, site, root, now))
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    db.close()
    return n


WATCH_ADDRESS = "%s"  # set once the stand-in's port is known


def write_shared_files(shared):
    for path, key, size in shared:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write((key * (size // len(key) + 1))[:size])


def median_of(runs):
    return statistics.median(runs)


def main():
    global WATCH_ADDRESS
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))  # the stand-in and the folders go too
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    sizes = [int(s) for s in (sys.argv[2] if len(sys.argv) > 2 else "10000,100000,1000000").split(",")]
    repeat = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    latency = int(os.environ.get("LATENCY_MS", "20"))
    cli = os.path.join(build, "bin", "corvina-cli")
    window = os.path.join(build, "bin", "window_start_driver")
    have_strace = shutil.which("strace") is not None
    keep = os.environ.get("KEEP") == "1"  # leave the ledgers and folders for a closer look
    standin = Standin()
    WATCH_ADDRESS = "http://photo.localhost:%d/%%s" % standin.port
    work = tempfile.mkdtemp(prefix="corvina-ledger-scale-")
    try:
        standin.control("ledger-add?member=%s&count=50" % MEMBER)
        album_row = "4"  # the three albums every ledger member has, then the one just added
        address = standin.address(MEMBER)
        results = {}  # label -> row -> (wall, rss, extra)

        def run_rows(label, app, save):
            cmd = lambda *args: [cli, "--app-folder", app] + list(args)
            rows = {}
            member_folder = None

            def download(missing):
                nonlocal member_folder
                runs = []
                for _ in range(repeat):
                    if not missing and member_folder:
                        shutil.rmtree(member_folder, ignore_errors=True)
                    standin.control("latency?ms=%d" % latency)
                    standin.control("clear")
                    args = ["download", address, "--albums", album_row, "--save", save, "--no"]
                    if missing:
                        args.append("--missing")
                    wall, rss, start, status = timed(cmd(*args), work)
                    pictures = [e["t"] for e in standin.log() if e.get("host", "").startswith("img")]
                    first = (min(pictures) - start) if pictures else float("nan")
                    runs.append((wall, rss, first, len(pictures), status))
                    if member_folder is None:
                        for entry in os.listdir(save):
                            if entry.startswith(MEMBER):
                                member_folder = os.path.join(save, entry)
                standin.control("latency?ms=0")
                return runs

            got = download(False)
            rows["download 50"] = (median_of([r[0] for r in got]), median_of([r[1] for r in got]),
                                   "first picture at %.3f s, %d pictures, exit %d" %
                                   (median_of([r[2] for r in got]), got[-1][3], got[-1][4]))
            got = download(True)
            rows["download missing"] = (median_of([r[0] for r in got]), median_of([r[1] for r in got]),
                                        "%d pictures fetched, exit %d" % (got[-1][3], got[-1][4]))

            def plain(name, args, note=""):
                runs = [timed(cmd(*args), work) for _ in range(repeat)]
                rows[name] = (median_of([r[0] for r in runs]), median_of([r[1] for r in runs]),
                              note + ("exit %d" % runs[-1][3]))

            plain("scan", ["scan", address, "--save", save])
            plain("status", ["status", address, "--save", save])
            plain("duplicates", ["duplicates"])
            extra = ""
            if have_strace:
                extra = "%d statx calls, " % statx_calls(cmd("watch", "check"), work)
            plain("watch check", ["watch", "check"], extra)
            if os.access(window, os.X_OK):
                runs = []
                for _ in range(repeat):
                    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
                    done = subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", os.path.join(work, "w.time"),
                                           window, app], capture_output=True, text=True, env=env)
                    with open(os.path.join(work, "w.time")) as f:
                        rss = int(f.read().split()[-1]) / 1024.0
                    words = done.stdout.split()
                    ready = float(words[1]) / 1000.0 if len(words) > 1 else float("nan")
                    runs.append((ready, rss))
                rows["window ready"] = (median_of([r[0] for r in runs]), median_of([r[1] for r in runs]),
                                        "start to ready, in the window program")
            results[label] = rows

        # An empty ledger first; its schema is the model of the big ones.
        base_app = os.path.join(work, "app-empty")
        base_save = os.path.join(work, "save-empty")
        write_app_folder(base_app, standin.port)
        os.makedirs(base_save)
        run_rows("empty", base_app, base_save)
        db = sqlite3.connect(os.path.join(base_app, "ledger.sqlite"))
        site, owner = db.execute("SELECT site, owner FROM albums LIMIT 1").fetchone()
        db.close()
        owner_of = lambda name: owner.replace(MEMBER, name)

        for size in sizes:
            app = os.path.join(work, "app-%d" % size)
            save = os.path.join(work, "save-%d" % size)
            shutil.rmtree(app, ignore_errors=True)
            shutil.rmtree(save, ignore_errors=True)
            write_app_folder(app, standin.port)
            os.makedirs(save)
            # the program's own schema: copy the empty ledger made above, without its rows
            shutil.copy(os.path.join(base_app, "ledger.sqlite"), os.path.join(app, "ledger.sqlite"))
            db = sqlite3.connect(os.path.join(app, "ledger.sqlite"))
            with db:
                for table in ("pictures", "albums", "watched", "seen"):
                    db.execute("DELETE FROM %s" % table)
            db.close()
            shared = []
            start = time.monotonic()
            made = fill_ledger(os.path.join(app, "ledger.sqlite"), save + "/", owner_of, site, size, shared)
            write_shared_files(shared)
            megabytes = os.path.getsize(os.path.join(app, "ledger.sqlite")) / 1048576.0
            print("made %d recorded pictures (%.0f MB, %.0f bytes a picture, %d files of shared prints) in %.1f s"
                  % (made, megabytes, megabytes * 1048576 / made, len(shared), time.monotonic() - start), flush=True)
            run_rows("%d" % size, app, save)
            if not keep:
                shutil.rmtree(save, ignore_errors=True)
                shutil.rmtree(app, ignore_errors=True)

        labels = ["empty"] + ["%d" % s for s in sizes]
        print("ledger-scale: medians of %d runs; wall seconds / peak memory MiB; downloads at %d ms latency"
              % (repeat, latency))
        names = list(results["empty"].keys())
        print("%-17s" % "recorded pictures" + "".join("%22s" % l for l in labels))
        for name in names:
            cells = []
            for l in labels:
                row = results.get(l, {}).get(name)
                cells.append("%22s" % ("%.3f s / %.0f MiB" % (row[0], row[1]) if row else "-"))
            print("%-17s" % name + "".join(cells))
        for name in names:
            notes = "; ".join("%s: %s" % (l, results[l][name][2]) for l in labels if name in results.get(l, {}))
            print("  %s: %s" % (name, notes))
    finally:
        standin.stop()
        if keep:
            print("kept: %s (the stand-in is stopped; its port was %d)" % (work, standin.port))
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
