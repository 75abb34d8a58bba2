#!/usr/bin/env bash
# Installs everything the builds and tests need on a Debian 12 machine (run as root).
# Idempotent: a second run only checks what is there. Prints one line per step; the
# package manager's output goes to build/setup.log, whose end is shown when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
log=build/setup.log
: >"$log"

# step WHAT COMMAND...: runs COMMAND with its output in the log, says how it went.
step() {
  local what=$1
  shift
  printf '%s... ' "$what"
  if "$@" >>"$log" 2>&1; then
    echo done
  else
    echo failed
    echo "--- the end of $log:"
    tail -n 40 "$log"
    exit 1
  fi
}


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
  # the update server's Debian package: its man page from --help, its check, and what
  # finds its libraries' packages (deploy/package/)
  help2man lintian dpkg-dev binutils
)

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  step "Adding the i386 package architecture (32-bit Wine)" dpkg --add-architecture i386
fi
# One question to dpkg for all of them: what is installed (as name and as name:architecture).
mapfile -t installed < <(dpkg-query -W -f='${Package} ${Package}:${Architecture} ${db:Status-Status}\n' \
                           "${packages[@]}" 2>/dev/null | awk '$3 == "installed" { print $1; print $2 }')
need_apt=()
for p in "${packages[@]}"; do
  printf '%s\n' "${installed[@]}" | grep -qxF "$p" || need_apt+=("$p")
done
if ((${#need_apt[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  step "Reading the package lists" apt-get update
  step "Installing ${#need_apt[@]} packages (build tools, Wine, test tools)" \
    apt-get install -y --no-install-recommends "${need_apt[@]}"
fi

# 32-bit Windows programs run in 32-bit Wine, which this kernel can only run under
# user-mode emulation: register the i386 ELF format with qemu (once per boot).
if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
  mount binfmt_misc -t binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || true
fi
register_i386() {
  echo ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
    >/proc/sys/fs/binfmt_misc/register
}
if [ -e /proc/sys/fs/binfmt_misc/register ] && [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
  step "Registering 32-bit programs with the emulator" register_i386
fi
echo "setup: toolchain ready"
