#!/usr/bin/env bash
# The album list run of the 10,000-album stand-in member "big" in the window
# (offscreen), from the button press to the last row shown, beside
# corvina-cli list on the same member in the same run; and the longest time
# the window's UI thread did not process events meanwhile.
#
#   scripts/bench-window.sh [build-dir]      REPEAT=3 (runs each; the fastest counts)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
repeat=${REPEAT:-3}
driver=$build/bin/window_list_driver
cli=$build/bin/corvina-cli
for tool in "$driver" "$cli"; do
    [[ -x $tool ]] || { echo "bench-window: $tool is missing; build first" >&2; exit 1; }
done

work=$(mktemp -d)
# shellcheck source=scripts/lib-standin.sh
source "$root/scripts/lib-standin.sh"
trap 'standin_stop; rm -rf "$work"' EXIT
STANDIN_ERR=$work/standin.err standin_start
write_service_ini "$work/app"
# LEDGER=off: a folder stands where the album ledger would be, so the
# program runs without it (the figures without the ledger).
if [[ ${LEDGER:-on} == off ]]; then mkdir "$work/app/ledger.sqlite"; fi
address="http://photo.localhost:$standin_port/big"
ms() { date +%s%N | cut -b1-13; }

best_cli= best_window= worst_stall=0
for ((i = 0; i < repeat; i++)); do
    start=$(ms)
    "$cli" --app-folder "$work/app" list "$address" >/dev/null
    cli_ms=$(($(ms) - start))
    read -r _ window_ms _ stall_ms _ rows < <(QT_QPA_PLATFORM=offscreen "$driver" "$work/app" "$address" 10000)
    echo "run $((i + 1)): corvina-cli list ${cli_ms} ms, window ${window_ms} ms (${rows} rows), longest UI stall ${stall_ms} ms"
    if [[ -z $best_cli || $cli_ms -lt $best_cli ]]; then best_cli=$cli_ms; fi
    if [[ -z $best_window || $window_ms -lt $best_window ]]; then best_window=$window_ms; fi
    if ((stall_ms > worst_stall)); then worst_stall=$stall_ms; fi
done
ratio=$(python3 -c "print(f'{$best_window / max($best_cli, 1):.2f}')")
echo "best: corvina-cli ${best_cli} ms (process start to exit), window ${best_window} ms (press to last row); ratio ${ratio} (goal <= 1.5)"
echo "longest UI-thread stall over all runs: ${worst_stall} ms (goal <= 50)"
