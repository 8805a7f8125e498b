#!/usr/bin/env bash
# Corvina's HTTP client against curl's own parallel mode over HTTPS: N
# pictures from real nginx (HTTP/2 offered, a certificate from a test CA
# that both clients are told to trust), T at a time, each written to a file.
#
#   scripts/bench-https.sh [build-dir]
#   COUNT=400 THREADS=15 SIZE=30000 RUNS=5 scripts/bench-https.sh build
#
# Prints the medians of each client's wall and processor (user + system)
# seconds and peak memory, the connections each opened (nginx's log), the
# medians' ratios Corvina/curl and the machine's load. Both write into an
# emptied folder each run, as a download writes new files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
count=${COUNT:-400}
threads=${THREADS:-15}
size=${SIZE:-30000}
runs=${RUNS:-5}
driver=$build/bin/http_fetch_driver

if [[ ! -x $driver ]]; then
    cmake -S "$root" -B "$build" -DCORVINA_BUILD_BENCH=ON >/dev/null
    cmake --build "$build" -j2 --target http_fetch_driver >/dev/null
fi

work=$(mktemp -d)
# The helper keeps nginx until its standard input closes: a pipe this
# script holds open, so nginx goes however the script ends.
mkfifo "$work/hold"
python3 "$root/tools/realparts/realparts.py" nginx --dir "$work/nginx" --files "$count" --size "$size" \
    <"$work/hold" >"$work/nginx.json" 2>/dev/null &
helper=$!
exec 3>"$work/hold"
trap 'kill $helper 2>/dev/null; wait $helper 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [[ -s $work/nginx.json ]] && break; sleep 0.1; done
info=$(cat "$work/nginx.json")
if grep -q '"skip"' <<<"$info"; then echo "bench-https: $info" >&2; exit 1; fi
port=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["ports"]["good"])' "$info")
ca=$work/nginx/ca.pem
# Both trust the same: the system's bundle and the test CA (Corvina: the
# system's store plus CAFile; curl: one file holding both).
cat /etc/ssl/certs/ca-certificates.crt "$ca" >"$work/bundle.pem"
log=$work/nginx/access.log

for i in $(seq 0 $((count - 1))); do echo "https://tls.localhost:$port/files/$i.jpg"; done >"$work/urls.txt"
mkdir -p "$work/out-corvina" "$work/out-curl"
awk -v d="$work/out-curl" '{ printf "url = \"%s\"\noutput = \"%s/%d.bin\"\n", $0, d, NR - 1 }' "$work/urls.txt" >"$work/curl.cfg"

connections() { # distinct client ports in nginx's log (realparts.py logs the port last) since it was emptied
    awk '{ print $NF }' "$log" | sort -u | wc -l
}

measure() { # label command... -> "label wall cpu connections peak-KiB"
    local label=$1
    shift
    : >"$log"
    rm -rf "$work/out-$label"
    mkdir "$work/out-$label"
    # bash's own timing reads the child's rusage to the millisecond (time(1)
    # prints tens of milliseconds, a good part of what either client takes
    # here); time(1) inside it only tells the peak memory.
    local TIMEFORMAT="%3R %3U %3S"
    { time /usr/bin/time -f "%M" -o "$work/peak.txt" "$@" >"$work/$label.out" 2>&1; } 2>"$work/time.txt" ||
        { echo "$label failed:" >&2; tail -5 "$work/$label.out" >&2; exit 1; }
    sleep 0.2 # nginx writes its log lines as each request ends
    read -r wall user sys <"$work/time.txt"
    read -r peak <"$work/peak.txt"
    echo "$label $wall $(echo "$user + $sys" | bc -l) $(connections) $peak"
}

"$driver" --urls <(head -n 20 "$work/urls.txt") --threads 2 --ca "$ca" >/dev/null # warm-up
: >"$work/results.txt"
for _ in $(seq 1 "$runs"); do
    measure corvina "$driver" --urls "$work/urls.txt" --threads "$threads" --out "$work/out-corvina" --ca "$ca" \
        >>"$work/results.txt"
    measure curl curl -s -S --fail-early --parallel --parallel-max "$threads" --cacert "$work/bundle.pem" -K "$work/curl.cfg" \
        >>"$work/results.txt"
done

echo "$count pictures of $size bytes over HTTPS (nginx, HTTP/2 offered), $threads at a time, $runs runs each"
awk '
    { n[$1]++; wall[$1, n[$1]] = $2; cpu[$1, n[$1]] = $3; conns[$1] = $4; mem[$1, n[$1]] = $5 }
    function median(arr, who, k,   i, j, t, v) {
        for (i = 1; i <= k; i++) v[i] = arr[who, i]
        for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
        return (k % 2) ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
    }
    END {
        printf "%-8s %10s %10s %12s %12s\n", "client", "wall s", "cpu s", "connections", "peak MiB"
        for (c in n) { w[c] = median(wall, c, n[c]); p[c] = median(cpu, c, n[c])
                       printf "%-8s %10.3f %10.3f %12d %12.1f\n", c, w[c], p[c], conns[c], median(mem, c, n[c]) / 1024 }
        printf "ratio corvina/curl (medians): wall %.2f, cpu %.2f\n", w["corvina"] / w["curl"], p["corvina"] / p["curl"]
    }' "$work/results.txt"
echo "load: $(uptime | sed 's/.*load average: //')"
