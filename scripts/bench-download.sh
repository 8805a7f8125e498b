#!/usr/bin/env bash
# One album of 1,500 pictures of about 30 KB from the stand-in service
# (member "bench1500"; MEMBER=bench: 2,000; MEMBER=bench1500same: 1,500
# pictures that all have the same bytes, so every picture after the first is
# a copy of a saved one), every request delayed by LATENCY_MS, THREADS at a
# time:
#
#   1. Corvina's download run:   corvina-cli download (album list, photo list, pool)
#   2. aria2c -j THREADS -i      on the ".lst" list Corvina wrote for the album
#                                in list-only mode (option bit 0x08)
#   3. curl doing the same job: the listing requests Corvina made, one
#      after the other, then curl --parallel --parallel-max THREADS over the
#      same addresses
#   4. the bound                 pictures x latency / threads
#
# Prints the median of REPEAT runs (3; Corvina and curl take turns): wall
# time, processor time (and per picture), peak memory (maximum resident set
# size) and the ratios.
#
#   scripts/bench-download.sh [build-dir]
#   LATENCY_MS=20 THREADS=15 REPEAT=3 MEMBER=bench1500 scripts/bench-download.sh build
#
# PIN=0,1 runs the clients (Corvina, curl, aria2c) on those processors only
# (taskset -c); STANDIN_PIN does the same for the stand-in. BRIEF=1 leaves
# out the runs after Corvina's and curl's (no ledger, prints off, aria2c,
# the stand-in's capacity).
#
# The run "corvina-noledger" is Corvina's with a folder where the album
# ledger would be: the download without its ledger, for comparison;
# "corvina-noprints" and "corvina-prints" are Corvina's without and with the
# pictures' prints (corvina-cli-noprints, built with the benchmarks, is
# corvina-cli with the prints off), one after the other.
#
# glibc does not resolve *.localhost names; curl and Corvina (libcurl) do it
# themselves, aria2c does not. aria2c therefore gets the list with the host
# replaced by 127.0.0.1 and the picture host's name in a Host header.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
latency=${LATENCY_MS:-20}
threads=${THREADS:-15}
repeat=${REPEAT:-3} # runs per client; the median counts
member=${MEMBER:-bench1500}
case $member in # the stand-in's bench albums
    bench1500) pictures=1500 ;;
    bench) pictures=2000 ;;
    bench1500same) pictures=1500 ;;
    *) echo "bench-download: MEMBER is bench1500, bench1500same or bench" >&2; exit 2 ;;
esac
cli=$build/bin/corvina-cli
pin=()
[[ -n ${PIN:-} ]] && pin=(taskset -c "$PIN")
brief=${BRIEF:-0}

for tool in "$cli" "$build/bin/corvina-cli-noprints" aria2c curl /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "bench-download: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
# shellcheck source=scripts/lib-standin.sh
source "$root/scripts/lib-standin.sh"
trap 'standin_stop; [[ -n ${KEEP:-} ]] || rm -rf "$work"' EXIT

STANDIN_ERR=$work/standin.err standin_start --latency-ms "$latency"
port=$standin_port
[[ -n ${STANDIN_PIN:-} ]] && taskset -a -p -c "$STANDIN_PIN" "$standin_pid" >/dev/null
address="http://photo.localhost:$port/$member"
control() { curl -s "http://127.0.0.1:$port/_standin/$1" >/dev/null; }

write_bench_app_folder "$work/app" "$threads" 0
write_bench_app_folder "$work/app-list" "$threads" 1
write_bench_app_folder "$work/app-noledger" "$threads" 0
mkdir "$work/app-noledger/ledger.sqlite"

# run_once LABEL OUTDIR COMMAND...: runs the command once and prints
# "wall-seconds LABEL wall-seconds peak-RSS-KiB pictures-written connections
# cpu-seconds"; the command's own output goes to $work/LABEL.out.
run_once() {
    local label=$1 out=$2
    shift 2
    # Each run writes into a new folder, and the folders go only at the end:
    # the inodes of files deleted within the last minutes make every new
    # file on ext4 dearer (its inode search passes over them), which would
    # weigh on whichever client runs after a deletion.
    if [[ -e $out ]]; then
        mv "$out" "$(mktemp -u "$work/done.XXXXXX")"
    fi
    mkdir -p "$out"
    control clear
    /usr/bin/time -v -o "$work/$label.time" "${pin[@]}" "$@" >"$work/$label.out" 2>&1 || true
    local wall rss files conns cpu
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$work/$label.time")
    rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/$label.time")
    cpu=$(awk -F': ' '/(User|System) time \(seconds\)/ { s += $2 } END { print s }' "$work/$label.time")
    files=$(find "$out" -type f -name '*.jpg' | wc -l)
    conns=$(curl -s "http://127.0.0.1:$port/_standin/log" | python3 -c '
import json, sys
print(len({e["client_port"] for e in map(json.loads, filter(str.strip, sys.stdin)) if "/_standin/" not in e["target"]}))')
    echo "$wall $label $wall $rss $files $conns $cpu"
}

# median RUN_LINES...: the median of run_once's lines by wall time, without
# its sort key.
median() {
    printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p" | cut -d' ' -f2-
}

# measure LABEL OUTDIR COMMAND...: the median of REPEAT runs.
measure() {
    local runs=()
    for _ in $(seq "$repeat"); do
        runs+=("$(run_once "$@")")
    done
    median "${runs[@]}"
}

# Warm-up: the stand-in builds and caches the album texts on first use.
"$cli" --app-folder "$work/app-list" download "$address" --save "$work/warm" --no >/dev/null 2>&1 || true

# The list aria2c and curl get: the one Corvina wrote in list-only mode.
list_dir=$work/listed
control clear
"$cli" --app-folder "$work/app-list" download "$address" --save "$list_dir" --no >"$work/listonly.out" 2>&1 || true
lst=$(find "$list_dir" -name '*.lst' | head -n 1)
[[ -n $lst && $(wc -l <"$lst") -eq $pictures ]] ||
    { echo "list-only run wrote no list of $pictures addresses" >&2; tail -5 "$work/listonly.out" >&2; exit 1; }
tr -d '\r' <"$lst" >"$work/urls.txt"
# The listing requests of that run (member page, album list, photo list): curl
# makes them too, one after the other, before the pictures.
curl -s "http://127.0.0.1:$port/_standin/log" | python3 -c '
import json, sys
for e in map(json.loads, filter(str.strip, sys.stdin)):
    if "/_standin/" not in e["target"] and not e["host"].startswith("img"):
        print("url = \"http://%s:%s%s\"\noutput = \"/dev/null\"" % (e["host"].split(":")[0], sys.argv[1], e["target"]))' "$port" >"$work/listing.cfg"
[[ -s $work/listing.cfg ]] || { echo "the list-only run made no listing request" >&2; exit 1; }
hosts=$(sed -E 's#^http://([^/]+)/.*#\1#' "$work/urls.txt" | sort -u)
[[ $(wc -l <<<"$hosts") -eq 1 ]] || { echo "the list names more than one host" >&2; exit 1; }
sed -E "s#^http://[^/]+/#http://127.0.0.1:$port/#" "$work/urls.txt" >"$work/aria2.txt"
curl_config() { # output folder
    awk -v dir="$1" '{ printf "url = \"%s\"\noutput = \"%s/%d.jpg\"\n", $0, dir, NR }' "$work/urls.txt"
}
curl_config "$work/out-curl" >"$work/curl.cfg"
curl_config "$work/out-capacity" >"$work/capacity.cfg"

# Corvina and curl take turns, so that both meet the same load of a shared
# machine; each gets the median of its REPEAT runs.
corvina_runs=()
curl_runs=()
for _ in $(seq "$repeat"); do
    corvina_runs+=("$(run_once corvina "$work/out-corvina" \
        "$cli" --app-folder "$work/app" download "$address" --save "$work/out-corvina" --no)")
    curl_runs+=("$(run_once curl "$work/out-curl" bash -c 'curl -s -K "$1" && exec curl -s --parallel --parallel-max "$2" -K "$3"' \
        curl-job "$work/listing.cfg" "$threads" "$work/curl.cfg")")
done
results=()
results+=("$(median "${corvina_runs[@]}")")
results+=("$(median "${curl_runs[@]}")")
if [[ $brief == 1 ]]; then
    echo "$pictures pictures ($member), $threads at a time, ${latency} ms latency per request${PIN:+, clients on processors $PIN}${STANDIN_PIN:+, stand-in on $STANDIN_PIN}; load: $(cut -d' ' -f1-3 /proc/loadavg)"
    printf '%s\n' "${results[@]}" | awk -v n="$pictures" '
        { wall[$1] = $2; rss[$1] = $3; files[$1] = $4; cpu[$1] = $6; order[NR] = $1 }
        END {
            printf "%-17s %9s %9s %14s %12s %8s\n", "run", "wall s", "cpu s", "cpu us/picture", "peak RSS MiB", "files"
            for (i = 1; i <= NR; i++) {
                c = order[i]
                printf "%-17s %9.2f %9.2f %14.0f %12.1f %8d\n", c, wall[c], cpu[c], cpu[c] * 1e6 / n, rss[c] / 1024, files[c]
            }
            printf "corvina/curl: wall %.3f (goal <= 1.00), processor %.3f\n", wall["corvina"] / wall["curl"], cpu["corvina"] / cpu["curl"]
        }'
    exit 0
fi
results+=("$(measure corvina-noledger "$work/out-corvina" \
    "$cli" --app-folder "$work/app-noledger" download "$address" --save "$work/out-corvina" --no)")
# The same download without the pictures' prints (and so without the look-up
# of copies): what fingerprinting costs. The two runs take turns, REPEAT each.
results+=("$(measure corvina-noprints "$work/out-corvina" \
    "$build/bin/corvina-cli-noprints" --app-folder "$work/app" download "$address" --save "$work/out-corvina" --no)")
results+=("$(measure corvina-prints "$work/out-corvina" \
    "$cli" --app-folder "$work/app" download "$address" --save "$work/out-corvina" --no)")
# aria2c once: ten times slower here, it is no goal, only a reference.
results+=("$(median "$(run_once aria2c "$work/out-aria2c" \
    aria2c -q -j "$threads" -d "$work/out-aria2c" --header="Host: $hosts" --allow-overwrite=true \
    --auto-file-renaming=false --file-allocation=none -i "$work/aria2.txt")")")

# The stand-in's own capacity: the same curl run without latency. When it is
# not well below the bound, the server and not the clients sets the pace.
control "latency?ms=0"
results+=("$(measure standin-capacity "$work/out-capacity" \
    curl -s --parallel --parallel-max "$threads" -K "$work/capacity.cfg")")
control "latency?ms=$latency"

echo "$pictures pictures of 28-32 KiB ($member), $threads at a time, ${latency} ms latency per request${PIN:+, clients on processors $PIN}; load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%s\n' "${results[@]}" | awk -v n="$pictures" -v lat="$latency" -v t="$threads" '
    { wall[$1] = $2; rss[$1] = $3; files[$1] = $4; conns[$1] = $5; cpu[$1] = $6; order[NR] = $1 }
    END {
        bound = n * lat / 1000 / t
        printf "%-17s %9s %9s %8s %12s %8s %12s %10s %10s\n", "run", "wall s", "cpu s", "us/pic", "peak RSS MiB",
            "files", "connections", "vs bound", "vs aria2c"
        for (i = 1; i <= NR; i++) {
            c = order[i]
            printf "%-17s %9.2f %9.2f %8.0f %12.1f %8d %12d %10.2f %10.2f\n", c, wall[c], cpu[c], cpu[c] * 1e6 / n,
                rss[c] / 1024, files[c], conns[c], wall[c] / bound, wall[c] / wall["aria2c"]
        }
        printf "%-17s %9.2f\n", "bound", bound
        printf "corvina/curl %.3f (goal <= 1.00, medians of the same run), corvina/aria2c %.2f, corvina/bound %.2f\n",
            wall["corvina"] / wall["curl"], wall["corvina"] / wall["aria2c"], wall["corvina"] / bound
        printf "corvina/curl processor time %.3f\n", cpu["corvina"] / cpu["curl"]
        printf "stand-in without latency: %.0f pictures/s (the bound needs %.0f/s)\n",
            n / wall["standin-capacity"], n / bound
        # Each request costs the latency plus the service time of the stand-in.
        served = bound + wall["standin-capacity"]
        printf "bound with the stand-in service time %.2f s: corvina %.2f, curl %.2f\n",
            served, wall["corvina"] / served, wall["curl"] / served
        printf "prints on / off: %.2f s / %.2f s = %.3f (goal <= 1.02), peak memory %.1f / %.1f MiB\n",
            wall["corvina-prints"], wall["corvina-noprints"], wall["corvina-prints"] / wall["corvina-noprints"],
            rss["corvina-prints"] / 1024, rss["corvina-noprints"] / 1024
    }'
