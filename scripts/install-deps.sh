#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the NTFS fixtures need.
# Idempotent: does nothing (and prints nothing) when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpcre2-dev libpng-dev zlib1g-dev libxxhash-dev libmtp-dev
  ntfs-3g sleuthkit attr
  clang libclang-rt-14-dev
  python3 gzip
  qt6-base-dev fonts-dejavu-core fonts-noto-cjk gettext
  dbus-daemon shared-mime-info adwaita-icon-theme
  xvfb xauth x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages (${missing[*]}); run as root" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
