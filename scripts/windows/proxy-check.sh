#!/usr/bin/env bash
# ./corvina.sh windows-proxy: the Windows build under Wine takes the user's
# proxy from Internet Settings (HKCU\Software\Microsoft\Windows\
# CurrentVersion\Internet Settings: ProxyEnable, ProxyServer, ProxyOverride,
# AutoConfigURL) with nothing set in the program, through real squid and the
# stand-in. Each case sets the values in the Wine prefix, lists the demo
# member with corvina-cli.exe and tells whether the member page went
# through squid (its access log) or direct. Prints one line a case and ends
# with status 1 when a case went the wrong way. Needs the Windows build
# (./corvina.sh windows; CORVINA_WINDOWS_SKIP_BUILD=1 takes the one there).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/env.sh"
source "$win_root/scripts/lib-standin.sh"

[[ ${CORVINA_WINDOWS_SKIP_BUILD:-} == 1 ]] || bash "$here/build.sh"
cli="$win_stage/corvina-cli.exe"
[[ -f $cli ]] || { echo "proxy-check: $cli is missing (./corvina.sh windows)" >&2; exit 1; }

WINEPATH=$(win_dll_dirs)
export WINEPATH WINEDEBUG=-all
wineboot -i >/dev/null 2>&1 || true

scratch=$(mktemp -d)
squid_pid=
squid_in=
cleanup() {
  standin_stop
  if [[ -n $squid_pid ]]; then
    exec {squid_in}>&-
    wait "$squid_pid" 2>/dev/null || true
  fi
  settings_clear
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
settings_clear() {
  for v in ProxyEnable ProxyServer ProxyOverride AutoConfigURL; do
    wine reg delete "$key" /v "$v" /f >/dev/null 2>&1 || true
  done
  wine reg delete "$key\Connections" /v DefaultConnectionSettings /f >/dev/null 2>&1 || true
}
# The binary DefaultConnectionSettings that Windows' own settings page
# writes beside the values: a version, a counter, flags (1 direct, 2 proxy),
# then the proxy, bypass list and script address, each a length and bytes.
connection_settings() {
  python3 - "$1" <<'PY'
import struct, sys
proxy = sys.argv[1].encode()
blob = struct.pack("<III", 0x46, 1, 3) + struct.pack("<I", len(proxy)) + proxy
blob += struct.pack("<I", 0) + struct.pack("<I", 0) + bytes(32)
print(blob.hex())
PY
}
trap cleanup EXIT

standin_start
hosts=photo.localhost,bst.localhost,login.localhost
for i in $(seq 0 20); do hosts+=",img$i.ph.localhost,img$i.bimg.localhost"; done
chmod 755 "$scratch" # squid runs as its own user
# The helper stays while its input is open (the stand-in holds the one
# co-process bash allows): a pipe this script holds.
mkfifo "$scratch/squid.in"
python3 "$win_root/tools/realparts/realparts.py" squid --dir "$scratch/squid" --hosts "$hosts" \
  <"$scratch/squid.in" >"$scratch/squid.json" &
squid_pid=$!
exec {squid_in}>"$scratch/squid.in"
for _ in $(seq 600); do [[ -s $scratch/squid.json ]] && break; sleep 0.1; done
line=$(head -1 "$scratch/squid.json")
[[ -n $line ]] || { echo "proxy-check: squid did not start" >&2; exit 1; }
if [[ $line == *'"skip"'* ]]; then echo "proxy-check: squid cannot run here: $line" >&2; exit 1; fi
squid_port=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["port"])' "$line")
squid_log=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["access_log"])' "$line")
app="$scratch/app"
write_service_ini "$app"
member="http://photo.localhost:$standin_port/demo"
pac="http://127.0.0.1:$standin_port/proxy.pac?proxy=127.0.0.1:$squid_port"

failed=0
# case NAME EXPECTED(squid|direct) VALUE... (reg add arguments: /v NAME /t TYPE /d DATA)
check() {
  local name=$1 expected=$2; shift 2
  settings_clear
  while (($#)); do
    if [[ $1 == DefaultConnectionSettings ]]; then
      wine reg add "$key\Connections" /v "$1" /t "$2" /d "$3" /f >/dev/null 2>&1
    else
      wine reg add "$key" /v "$1" /t "$2" /d "$3" /f >/dev/null 2>&1
    fi
    shift 3
  done
  local before after status way
  before=$(grep -c "photo.localhost:$standin_port/demo" "$squid_log" 2>/dev/null || true)
  set +e
  wine "$cli" --app-folder "Z:${app//\//\\}" list "$member" >"$scratch/out" 2>"$scratch/err"
  status=$?
  set -e
  sleep 1 # squid writes its log a moment after the exchange
  after=$(grep -c "photo.localhost:$standin_port/demo" "$squid_log" 2>/dev/null || true)
  way=direct
  ((after > before)) && way=squid
  local verdict=ok
  [[ $way == "$expected" && $status == 0 ]] || { verdict=WRONG; failed=1; }
  printf '%-44s %-6s (expected %s, exit %s) %s\n' "$name" "$way" "$expected" "$status" "$verdict"
  [[ $verdict == ok ]] || sed 's/^/    /' "$scratch/err" | tail -3
}

check "nothing set" direct
check "ProxyEnable=1 ProxyServer=host:port" squid \
  ProxyEnable REG_DWORD 1 ProxyServer REG_SZ "127.0.0.1:$squid_port"
check "ProxyEnable=1 ProxyServer=http=host:port" squid \
  ProxyEnable REG_DWORD 1 ProxyServer REG_SZ "http=127.0.0.1:$squid_port"
check "ProxyEnable=0 ProxyServer=host:port" direct \
  ProxyEnable REG_DWORD 0 ProxyServer REG_SZ "127.0.0.1:$squid_port"
check "ProxyOverride=photo.localhost" direct \
  ProxyEnable REG_DWORD 1 ProxyServer REG_SZ "127.0.0.1:$squid_port" ProxyOverride REG_SZ "photo.localhost;<local>"
check "AutoConfigURL=PAC (ProxyEnable=0)" squid \
  ProxyEnable REG_DWORD 0 AutoConfigURL REG_SZ "$pac"
# Not one of the values: what WinHTTP itself reads (the program's own
# reading of the values says direct here, ProxyEnable=0).
check "DefaultConnectionSettings (ProxyEnable=0)" squid \
  ProxyEnable REG_DWORD 0 DefaultConnectionSettings REG_BINARY "$(connection_settings "127.0.0.1:$squid_port")"

# A whole download with the proxy in Internet Settings and nothing set in the
# program: every picture asked for is in squid's log. The download's workers
# ask for the proxy of each picture host on threads of their own.
settings_clear
wine reg add "$key" /v ProxyEnable /t REG_DWORD /d 1 /f >/dev/null 2>&1
wine reg add "$key" /v ProxyServer /t REG_SZ /d "127.0.0.1:$squid_port" /f >/dev/null 2>&1
listing=$(wine "$cli" --app-folder "Z:${app//\//\\}" list "$member" 2>/dev/null | tr -d '\r')
rows=$(printf '%s\n' "$listing" | awk -F '\t' 'NF >= 3 && $1 ~ /^[0-9]+$/ && $4 == "" { printf "%s%d", sep, $1; sep = "," }')
picture_line='img[0-9]+\.(ph|bimg)\.localhost'
before=$(grep -cE "$picture_line" "$squid_log" 2>/dev/null || true)
status=0
wine "$cli" --app-folder "Z:${app//\//\\}" download "$member" --albums "$rows" \
  --save "Z:${scratch//\//\\}\\pictures" >"$scratch/out" 2>"$scratch/err" || status=$?
sleep 1
through=$(($(grep -cE "$picture_line" "$squid_log" 2>/dev/null || true) - before))
saved=$(find "$scratch/pictures" -type f -name '*.jpg' | wc -l)
verdict=ok
# Status 3: the demo's pictures that fail on purpose (a 404, a reset).
[[ -n $rows && ($status == 0 || $status == 3) && $saved -gt 0 && $through -ge $saved ]] &&
  ! grep -q 'Unhandled' "$scratch/out" "$scratch/err" || {
  verdict=WRONG
  failed=1
}
printf '%-44s %s pictures saved, %s picture requests through squid (exit %s) %s\n' \
  "download, ProxyServer=host:port" "$saved" "$through" "$status" "$verdict"
[[ $verdict == ok ]] || tr -d '\r' <"$scratch/out" "$scratch/err" | grep -v '^fixme' | tail -5 | sed 's/^/    /'
exit $failed
