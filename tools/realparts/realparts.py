#!/usr/bin/env python3
"""Real network parts from Debian's archive for the tests, on loopback.

    realparts.py nginx  --dir DIR [--upstream PORT] [--files N --size BYTES]
    realparts.py squid  --dir DIR --hosts NAME,NAME [--auth USER:PASSWORD]
    realparts.py silent

Each prepares what its part needs in DIR, starts it, waits until it takes
connections and prints one JSON line (ports, paths); then it stays until
it is terminated or its standard input closes, and takes its part down with
it. "skip" in the line says why the part cannot run here (not installed,
not root, did not start): the caller skips its test with that reason.

nginx serves four TLS sites from one test CA (made with openssl here):
"good" (tls.localhost, *.svc.localhost), "expired", "wrongname" (a
certificate for another name) and "selfsigned" (no CA at all); each passes
requests on to the stand-in at --upstream (Host header kept), except below
/files/, where --files pictures of --size bytes are served from disk.
squid is open, or with --auth asks for a login (basic_ncsa_auth and a file
from htpasswd). silent takes connections and never answers.
"""

import argparse
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

NGINX = "/usr/sbin/nginx"
SQUID = "/usr/sbin/squid"
NCSA = "/usr/lib/squid/basic_ncsa_auth"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, proc, seconds=15):
    end = time.time() + seconds
    while time.time() < end:
        if proc is not None and proc.poll() is not None:
            return False
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                return True
        except OSError:
            time.sleep(0.05)
    return False


def say(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


def child_dies_with_us():
    # The part goes when this script goes, however it ends.
    try:
        import ctypes
        ctypes.CDLL("libc.so.6").prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except OSError:
        pass


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(d):
    """A test CA and the leaf certificates of the four sites."""
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "3650",
            "-subj", "/CN=Corvina Test CA", cwd=d)
    with open(os.path.join(d, "good.ext"), "w") as f:
        f.write("subjectAltName=DNS:tls.localhost,DNS:*.svc.localhost,DNS:*.tls.localhost\n")
    with open(os.path.join(d, "other.ext"), "w") as f:
        f.write("subjectAltName=DNS:other.example\n")
    for name in ("good", "expired", "wrongname", "selfsigned"):
        openssl("req", "-new", *ec, "-keyout", name + ".key", "-out", name + ".csr",
                "-subj", "/CN=" + ("other.example" if name == "wrongname" else "tls.localhost"), cwd=d)
    openssl("x509", "-req", "-in", "good.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial", "2",
            "-days", "30", "-extfile", "good.ext", "-out", "good.pem", cwd=d)
    openssl("x509", "-req", "-in", "wrongname.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial", "3",
            "-days", "30", "-extfile", "other.ext", "-out", "wrongname.pem", cwd=d)
    openssl("x509", "-req", "-in", "selfsigned.csr", "-signkey", "selfsigned.key", "-days", "30",
            "-extfile", "good.ext", "-out", "selfsigned.pem", cwd=d)
    # An expired one needs dates in the past: openssl ca takes them.
    os.makedirs(os.path.join(d, "ca"), exist_ok=True)
    open(os.path.join(d, "ca", "index.txt"), "w").close()
    with open(os.path.join(d, "ca", "serial"), "w") as f:
        f.write("04\n")
    with open(os.path.join(d, "ca.cnf"), "w") as f:
        f.write("[ca]\ndefault_ca=d\n[d]\ndatabase=ca/index.txt\nnew_certs_dir=ca\nserial=ca/serial\n"
                "default_md=sha256\npolicy=p\nunique_subject=no\n[p]\ncommonName=supplied\n")
    openssl("ca", "-batch", "-config", "ca.cnf", "-cert", "ca.pem", "-keyfile", "ca.key", "-in", "expired.csr",
            "-out", "expired.pem", "-startdate", "20200101000000Z", "-enddate", "20200201000000Z",
            "-extfile", "good.ext", "-notext", cwd=d)


def run_nginx(args):
    if not os.path.exists(NGINX):
        return say({"skip": "nginx is not installed (Debian: nginx)"})
    if shutil.which("openssl") is None:
        return say({"skip": "openssl is not installed"})
    d = os.path.abspath(args.dir)
    os.makedirs(d, exist_ok=True)
    make_certificates(d)
    files = os.path.join(d, "files")
    os.makedirs(files, exist_ok=True)
    body = bytes((i * 7 + 3) & 0xFF for i in range(args.size))
    for i in range(args.files):
        with open(os.path.join(files, "%d.jpg" % i), "wb") as f:
            f.write(body)
    ports = {name: free_port() for name in ("good", "expired", "wrongname", "selfsigned")}
    upstream = ""
    if args.upstream:
        upstream = ("location / { proxy_pass http://127.0.0.1:%d; proxy_set_header Host $host; "
                    "proxy_http_version 1.1; proxy_set_header Connection \"\"; }" % args.upstream)
    servers = ""
    for name, port in ports.items():
        servers += """
    server {
        listen 127.0.0.1:%d ssl http2;
        ssl_certificate %s/%s.pem;
        ssl_certificate_key %s/%s.key;
        location /files/ { root %s; }
        location = /ok { return 200 "ok\\n"; }
        %s
    }""" % (port, d, name, d, name, d, upstream)
    user = "user root;" if os.geteuid() == 0 else ""
    conf = """%s
worker_processes 1;
daemon off;
pid %s/nginx.pid;
error_log %s/error.log;
events { worker_connections 512; }
http {
    # The client's port last: the connections a client opened.
    log_format ports '$remote_addr "$request" $status $server_protocol $remote_port';
    access_log %s/access.log ports;
    client_body_temp_path %s/body;
    proxy_temp_path %s/proxy;
    fastcgi_temp_path %s/fastcgi;
    uwsgi_temp_path %s/uwsgi;
    scgi_temp_path %s/scgi;
    keepalive_requests 100000;
    http2_max_requests 100000;
    %s
}
""" % (user, d, d, d, d, d, d, d, d, servers)
    with open(os.path.join(d, "nginx.conf"), "w") as f:
        f.write(conf)
    proc = subprocess.Popen([NGINX, "-p", d, "-e", os.path.join(d, "error.log"), "-c", os.path.join(d, "nginx.conf")],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=child_dies_with_us)
    if not all(wait_port(p, proc) for p in ports.values()):
        proc.kill()
        err = open(os.path.join(d, "error.log"), errors="replace").read()[-400:]
        return say({"skip": "nginx did not start: " + err})
    say({"ports": ports, "ca": os.path.join(d, "ca.pem"), "files": files, "access_log": os.path.join(d, "access.log")})
    stay(proc)


def run_squid(args):
    if not os.path.exists(SQUID):
        return say({"skip": "squid is not installed (Debian: squid)"})
    if os.geteuid() != 0:
        return say({"skip": "squid's test instance runs as root (it drops to the proxy user)"})
    d = os.path.abspath(args.dir)
    os.makedirs(d, exist_ok=True)
    os.chmod(d, 0o777)
    with open(os.path.join(d, "hosts"), "w") as f:
        for name in args.hosts.split(","):
            if name:
                f.write("127.0.0.1 %s\n" % name)
    access = "http_access allow all"
    auth = ""
    if args.auth:
        if not os.path.exists(NCSA) or shutil.which("htpasswd") is None:
            return say({"skip": "basic_ncsa_auth or htpasswd is missing (Debian: squid, apache2-utils)"})
        user, password = args.auth.split(":", 1)
        subprocess.run(["htpasswd", "-b", "-c", os.path.join(d, "htpasswd"), user, password], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.chmod(os.path.join(d, "htpasswd"), 0o644)
        auth = ("auth_param basic program %s %s/htpasswd\nauth_param basic realm corvina-test\n"
                "acl authed proxy_auth REQUIRED\n" % (NCSA, d))
        access = "http_access allow authed\nhttp_access deny all"
    port = free_port()
    conf = """http_port 127.0.0.1:%d
pid_filename %s/squid.pid
cache_log %s/cache.log
access_log stdio:%s/access.log
cache_store_log none
cache deny all
cache_mem 4 MB
coredump_dir %s
hosts_file %s/hosts
cache_effective_user proxy
shutdown_lifetime 0 seconds
forwarded_for delete
via off
strip_query_terms off
buffered_logs off
%s
%s
""" % (port, d, d, d, d, d, auth, access)
    with open(os.path.join(d, "squid.conf"), "w") as f:
        f.write(conf)
    for name in ("access.log", "cache.log"):
        open(os.path.join(d, name), "a").close()
        os.chmod(os.path.join(d, name), 0o666)
    # squid names its shared memory segments after its service name: a name
    # of each instance's own lets tests run several at once.
    service = "corvina%d" % port
    proc = subprocess.Popen([SQUID, "-N", "-n", service, "-f", os.path.join(d, "squid.conf")],
                            stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, preexec_fn=child_dies_with_us)
    if not wait_port(port, proc, 30):
        proc.kill()
        err = open(os.path.join(d, "cache.log"), errors="replace").read()[-400:]
        return say({"skip": "squid did not start: " + err})
    say({"port": port, "access_log": os.path.join(d, "access.log")})
    stay(proc)


def run_silent(_args):
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(64)
    held = []

    def take():
        while True:
            try:
                conn, _ = server.accept()
            except OSError:
                return
            held.append(conn)  # kept open, never answered

    threading.Thread(target=take, daemon=True).start()
    say({"port": server.getsockname()[1]})
    stay(None)


def stay(proc):
    def stop(*_):
        if proc is not None and proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    # The caller holds our standard input: when it goes, so do we.
    threading.Thread(target=lambda: (sys.stdin.read(), stop()), daemon=True).start()
    while True:
        if proc is not None and proc.poll() is not None:
            os._exit(1)
        time.sleep(0.2)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("kind", choices=["nginx", "squid", "silent"])
    p.add_argument("--dir", default="")
    p.add_argument("--upstream", type=int, default=0)
    p.add_argument("--files", type=int, default=0)
    p.add_argument("--size", type=int, default=20000)
    p.add_argument("--hosts", default="")
    p.add_argument("--auth", default="")
    args = p.parse_args()
    {"nginx": run_nginx, "squid": run_squid, "silent": run_silent}[args.kind](args)


if __name__ == "__main__":
    main()
