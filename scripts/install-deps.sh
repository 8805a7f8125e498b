#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need,
# and only those that are missing. Extra package names on the command line
# are added (the fuzz script asks for clang).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-webengine-dev fonts-noto-cjk
  qt6-translations-l10n
  libcurl4-openssl-dev zlib1g-dev libicu-dev libsqlite3-dev libxxhash-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  python3
  curl aria2 time
  fonts-noto-cjk xvfb xauth
  dpkg-dev desktop-file-utils appstream lintian
)
packages+=(chromium firefox-esr liblz4-dev libsecret-1-dev libssl-dev)  # login in a real browser, reading the browsers' cookie stores
packages+=(exfat-fuse exfatprogs fusefat dosfstools)  # case-insensitive and name-refusing file systems for the disk tests
packages+=(libssl-dev squid nginx apache2-utils libproxy1-plugin-gsettings libproxy-tools dconf-service dconf-cli gsettings-desktop-schemas dbus)  # the shared certificate store; network tests against real squid, nginx and GNOME's proxy settings
packages+=(systemd python3-dbus python3-gi dbus)  # the scheduled watch's units checked with systemd-analyze; a notification service of the tests' own on a private D-Bus
packages+=(gnome-keyring libproxy1-plugin-webkit)  # a proxy login saved in the desktop's secret store (tested on a private D-Bus); PAC scripts run by libproxy
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
