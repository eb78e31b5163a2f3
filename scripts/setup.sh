#!/bin/sh
# Installs the Debian packages that the build and the tests need, and only
# those that are missing. Safe to run again and again: when everything is
# present it prints nothing and changes nothing.
set -eu

packages="
  build-essential cmake make ninja-build pkg-config
  g++-mips-linux-gnu binutils-mips-linux-gnu
  libc6-mips-cross libstdc++6-mips-cross
  libunicorn-dev liblzma-dev
  libcli11-dev
  googletest libgtest-dev
  clang libclang-rt-14-dev
"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

[ -z "$missing" ] && exit 0

echo "setup: installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing
