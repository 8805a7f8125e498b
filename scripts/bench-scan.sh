#!/usr/bin/env bash
# Taking a folder of 10,000 pictures of about 30 KB into the ledger: the
# stand-in's member "bench10k" is downloaded once, its ledger removed, then
#
#   1. corvina-cli scan          (album list, photo list, each file hashed and recorded)
#   2. sha256sum                 over the same files
#   3. b3sum                     over the same files, when it is installed
#
# run one after the other, REPEAT times each, with the page cache warm (the
# download just wrote the files). Prints wall time, files per second and
# peak memory (maximum resident set size) of the fastest run of each.
#
#   scripts/bench-scan.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
repeat=${REPEAT:-3}
pictures=10000
cli=$build/bin/corvina-cli
for tool in "$cli" sha256sum /usr/bin/time python3 curl; do
    command -v "$tool" >/dev/null || { echo "bench-scan: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
# shellcheck source=scripts/lib-standin.sh
source "$root/scripts/lib-standin.sh"
trap 'standin_stop; rm -rf "$work"' EXIT
STANDIN_ERR=$work/standin.err standin_start --latency-ms 0
address="http://photo.localhost:$standin_port/bench10k"
write_bench_app_folder "$work/app" 15 0

"$cli" --app-folder "$work/app" download "$address" --save "$work/save" --no >"$work/download.out" 2>&1 ||
    { echo "bench-scan: the download failed" >&2; tail -5 "$work/download.out" >&2; exit 1; }
find "$work/save" -name '*.jpg' -print0 | sort -z >"$work/files"
found=$(tr -cd '\0' <"$work/files" | wc -c)
[[ $found -eq $pictures ]] || { echo "bench-scan: $found files, not $pictures" >&2; exit 1; }

# measure LABEL COMMAND...: "LABEL wall-seconds peak-RSS-KiB" of the fastest of REPEAT runs.
measure() {
    local label=$1 best= best_wall=
    shift
    for _ in $(seq "$repeat"); do
        [[ $label == scan ]] && rm -f "$work/app"/ledger.sqlite*
        /usr/bin/time -v -o "$work/$label.time" "$@" >"$work/$label.out" 2>&1 || true
        local wall rss
        wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$work/$label.time")
        rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/$label.time")
        if [[ -z $best ]] || awk -v a="$wall" -v b="$best_wall" 'BEGIN { exit !(a < b) }'; then
            best="$label $wall $rss"
            best_wall=$wall
        fi
    done
    echo "$best"
}

results=()
results+=("$(measure scan "$cli" --app-folder "$work/app" scan "$address" --save "$work/save")")
grep -q "recorded $pictures," "$work/scan.out" || { echo "bench-scan: the scan did not record every file" >&2; tail -3 "$work/scan.out" >&2; exit 1; }
results+=("$(measure sha256sum xargs -0 -n 2000 -a "$work/files" sha256sum)")
if command -v b3sum >/dev/null; then
    results+=("$(measure b3sum xargs -0 -n 2000 -a "$work/files" b3sum)")
fi
# The scan again with every file known: what a second run costs.
results+=("$(measure rescan "$cli" --app-folder "$work/app" scan "$address" --save "$work/save")")

echo "$pictures files of 28-32 KiB, page cache warm"
printf '%s\n' "${results[@]}" | awk -v n="$pictures" '
    { wall[$1] = $2; rss[$1] = $3; order[NR] = $1 }
    END {
        printf "%-10s %8s %10s %14s\n", "run", "wall s", "files/s", "peak RSS MiB"
        for (i = 1; i <= NR; i++) {
            c = order[i]
            printf "%-10s %8.2f %10.0f %14.1f\n", c, wall[c], n / wall[c], rss[c] / 1024
        }
        printf "scan / sha256sum %.2f\n", wall["scan"] / wall["sha256sum"]
    }'
