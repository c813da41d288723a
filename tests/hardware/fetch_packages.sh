#!/usr/bin/env bash
# Fetches, without installing them, the Debian packages that the emulated PCs of the hardware
# and ALSA tests boot from: the stock kernel that linux-image-amd64 stands for (its sound
# modules included), a static busybox, and alsa-utils (amidi and aconnect for the ALSA test).
# A package already in DIR is kept, so repeated runs fetch nothing.
set -euo pipefail
dir=${1:?usage: fetch_packages.sh DIR}
mkdir -p "$dir"
cd "$dir"

kernel=$(apt-cache depends linux-image-amd64 |
  awk '$1 == "Depends:" && $2 ~ /^linux-image-/ { print $2; exit }')
if [ -z "$kernel" ]; then
  echo "fetch_packages.sh: apt-cache names no kernel for linux-image-amd64" >&2
  exit 1
fi
# A kernel package left from an earlier candidate would only confuse the choice.
for old in linux-image-*.deb; do
  case "$old" in "${kernel}_"*) ;; *) rm -f -- "$old" ;; esac
done
for package in "$kernel" busybox-static alsa-utils; do
  if ! compgen -G "${package}_*.deb" >/dev/null; then
    apt-get download -q=2 -o APT::Sandbox::User="$(id -un)" "$package"
  fi
done
