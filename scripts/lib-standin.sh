# Sourced by the scripts that drive the stand-in photo service (the demo and
# the benchmarks); defines functions only.
#
#   standin_start [ARG...]   starts tools/standin/standin.py on a free
#                            loopback port with the extra arguments and sets
#                            standin_port; ends the script when it does not
#                            start. Its standard error goes to the file
#                            STANDIN_ERR names, else to the script's.
#   standin_stop             ends it; call it from the script's EXIT trap.
#   write_service_ini DIR    writes the extension INI of a program folder so
#                            that every host of the photo service is the
#                            stand-in.
#
# The stand-in reads its standard input from a co-process pipe and ends when
# that pipe closes, so it goes with the script however the script ends.

standin_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
standin_pid=
standin_port=

standin_stop() {
    if [[ -n $standin_pid ]] && kill -0 "$standin_pid" 2>/dev/null; then
        kill "$standin_pid" 2>/dev/null || true
        wait "$standin_pid" 2>/dev/null || true
    fi
    standin_pid=
}

standin_start() {
    # Without STANDIN_ERR standard error is inherited as it is: reopening
    # /dev/stderr would truncate a log file the caller redirected into.
    if [[ -n ${STANDIN_ERR:-} ]]; then
        coproc STANDIN { exec python3 "$standin_root/tools/standin/standin.py" --port 0 "$@" 2>"$STANDIN_ERR"; }
    else
        coproc STANDIN { exec python3 "$standin_root/tools/standin/standin.py" --port 0 "$@"; }
    fi
    standin_pid=$STANDIN_PID
    local word value
    if read -r -t 20 word value <&"${STANDIN[0]}" && [[ $word == PORT ]]; then
        standin_port=$value
        return 0
    fi
    echo "$(basename "$0"): the stand-in service did not start" >&2
    if [[ -n ${STANDIN_ERR:-} ]]; then cat "$STANDIN_ERR" >&2; fi
    exit 1
}

write_service_ini() {
    mkdir -p "$1"
    cat >"$1/下载器扩展设置.ini" <<EOF
; Written by scripts/$(basename "$0"): every host of the photo service is the stand-in.
[网易相册]
主站=photo.localhost:$standin_port
个人站后缀=.blog.localhost:$standin_port
图片站A=ph.localhost:$standin_port
图片站B=bimg.localhost:$standin_port
静态站=bst.localhost:$standin_port
登录页=http://login.localhost:$standin_port/login
EOF
}

# A program folder for a benchmark: the extension INI pointing at the
# stand-in and a settings file with THREADS threads for site 2; with
# list_only 1 also the list-only option (bit 0x08 of site 2's option word,
# offset 192 + 2*484 + 480).
write_bench_app_folder() { # folder threads list_only
    write_service_ini "$1"
    python3 - "$1/soft.dat" "$2" "$3" <<'EOF'
import struct, sys
path, threads, list_only = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1"
block = bytearray(19808)
for site in range(24):
    struct.pack_into("<HHHH", block, site * 8, 0, 0, 5, 30)
struct.pack_into("<HHHH", block, 2 * 8, 0, 0, threads, 30)
if list_only:
    struct.pack_into("<H", block, 192 + 2 * 484 + 480, 0x0008)
open(path, "wb").write(block)
EOF
}
