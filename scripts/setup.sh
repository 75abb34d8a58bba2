#!/usr/bin/env bash
# Installs everything the builds and tests need on a Debian 12 machine (run as root).
# Idempotent: a second run only checks what is there.
set -euo pipefail

need_apt=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }

packages=(
  cmake ninja-build make pkg-config git python3
  g++ clang libclang-rt-14-dev llvm clang-format clang-tidy
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  libz-mingw-w64-dev
  wine wine64 wine32:i386
  xvfb xauth x11-utils imagemagick
  qemu-user-static binfmt-support
  googletest libgtest-dev libbenchmark-dev
  zlib1g-dev libssl-dev openssl libsqlite3-dev sqlite3 libcpp-httplib-dev
  # Boost.Beast and Boost.Asio (header-only): the update server's HTTP side
  libboost-dev
  lame wrk libexpat1-dev
  # the reference deployment's load balancer (deploy/), and what its scripts ask with
  haproxy curl
  # an independent tag reader and writer that the media tag tests compare with
  python3-mutagen
  # JSON libraries the parser benchmark compares with; a locale with a decimal comma
  # for the parser tests
  rapidjson-dev nlohmann-json3-dev locales-all
  # headless browser that renders the update server's statistics page in its tests
  chromium
  # the update server's PostgreSQL store: client library and a server for its tests
  postgresql libpqxx-dev
)

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  apt_updated=0
fi
for p in "${packages[@]}"; do have "$p" || need_apt+=("$p"); done
if ((${#need_apt[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need_apt[@]}"
fi

# 32-bit Windows programs run in 32-bit Wine, which this kernel can only run under
# user-mode emulation: register the i386 ELF format with qemu (once per boot).
if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
  mount binfmt_misc -t binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || true
fi
if [ -e /proc/sys/fs/binfmt_misc/register ] && [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
  echo ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
    > /proc/sys/fs/binfmt_misc/register
fi
echo "setup: toolchain ready"
