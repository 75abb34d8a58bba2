#!/usr/bin/env bash
# Builds the Debian package of update-server as it is shipped: a release build without
# sanitizers, compiled and linked with Debian's hardening flags (dpkg-buildflags), in
# BUILD_DIR (default build/package), then packaged by build_deb.sh into BUILD_DIR/deb/.
#   deploy/package/release_deb.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/package}

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
# CMake reads CXXFLAGS and LDFLAGS on the first configure; the preprocessor's flags
# (_FORTIFY_SOURCE) go with the compiler's.
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
cd "$root"
cmake --preset native -B "$build" -DVL_SANITIZE=OFF -DVL_FUZZ=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
# build_deb.sh's last line is the package it made.
cmake --build "$build" -j2 --target update-server-deb | grep '\.deb$' | tail -n 1
