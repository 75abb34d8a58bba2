#!/usr/bin/env bash
# Builds the Debian package of update-server from a built program:
#   deploy/package/build_deb.sh BINARY OUT_FOLDER [--version VERSION]
# and prints the package's path. The package holds the program (stripped), its man page
# (made from --help), the systemd unit, the default settings (a conffile) and the
# maintainer scripts that make the service's user and key. Needs dpkg-deb,
# dpkg-shlibdeps (dpkg-dev), help2man and strip (binutils); no root.
# VERSION defaults to 0+gitYYYYMMDDHHMMSS.HASH of the last commit.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

die() { echo "build_deb.sh: $*" >&2; exit 1; }
[ $# -ge 2 ] || die "usage: build_deb.sh BINARY OUT_FOLDER [--version VERSION]"
binary=$1 out=$2
shift 2
version=
while [ $# -gt 0 ]; do
  case $1 in
    --version) [ $# -ge 2 ] || die "--version needs a value"; version=$2; shift 2 ;;
    *) die "unknown option $1" ;;
  esac
done
[ -x "$binary" ] || die "no program at $binary"
for tool in dpkg-deb dpkg-shlibdeps help2man strip; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/setup.sh installs it)"
done
if [ -z "$version" ]; then
  version=0+git$(git -C "$root" log -1 --format=%cd --date=format-local:%Y%m%d%H%M%S).$(git -C "$root" log -1 --format=%h)
fi
arch=$(dpkg --print-architecture)
name=update-server

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/$name
doc=$stage/usr/share/doc/$name
# Files as dpkg-buildpackage makes them: 0755 folders and programs, 0644 the rest.
umask 022
install -d "$stage/DEBIAN" "$stage/usr/bin" "$stage/usr/share/man/man8" "$doc" "$stage/lib/systemd/system" \
  "$stage/etc/default" "$stage/usr/share/lintian/overrides"

install -m 0755 "$binary" "$stage/usr/bin/$name"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/usr/bin/$name"
install -m 0644 "$here/update-server.service" "$stage/lib/systemd/system/$name.service"
# The settings may hold the database's password: root only (systemd reads them before
# it takes the service's user).
install -m 0600 "$here/update-server.default" "$stage/etc/default/$name"
install -m 0644 "$here/copyright" "$doc/copyright"
install -m 0644 "$here/lintian-overrides" "$stage/usr/share/lintian/overrides/$name"
for script in postinst prerm postrm; do
  install -m 0755 "$here/$script" "$stage/DEBIAN/$script"
done
echo "/etc/default/$name" >"$stage/DEBIAN/conffiles"

# The man page is the --help text; the date is the commit's, so that a build repeats.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
help2man --no-info --section=8 --version-string="$version" --no-discard-stderr \
  --name="answers and signs update checks; manages the update key and the catalogue" \
  --include="$here/update-server.h2m" --output="$work/$name.8" "$stage/usr/bin/$name"
gzip -9n <"$work/$name.8" >"$stage/usr/share/man/man8/$name.8.gz"
chmod 0644 "$stage/usr/share/man/man8/$name.8.gz"

maintainer="Tendwell developers <updates@tendwell.test>"
{
  echo "$name ($version) unstable; urgency=medium"
  echo
  echo "  * Built from commit $(git -C "$root" log -1 --format=%H)."
  echo
  echo " -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$doc/changelog.gz"
chmod 0644 "$doc/changelog.gz"

# The libraries the program needs, as Debian's own packages state them.
mkdir -p "$work/src/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" >"$work/src/debian/control"
depends=$(cd "$work/src" && dpkg-shlibdeps -O "$stage/usr/bin/$name" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || die "dpkg-shlibdeps found no libraries for $binary"

size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
cat >"$stage/DEBIAN/control" <<CONTROL
Package: $name
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Depends: $depends, adduser
Section: net
Priority: optional
Description: update server of the Tendwell component
 Answers the update checks of the Tendwell component with signed lists of
 newer versions from its catalogue, and keeps the anonymous statistics that
 consenting clients send with their checks (in SQLite, or in a PostgreSQL
 database shared by several nodes).
 .
 The package installs the program, a hardened systemd unit that runs it as its
 own system user with the settings of /etc/default/update-server, and makes an
 update key at installation when there is none.
CONTROL
(cd "$stage" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z | xargs -0 md5sum) \
  >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums" "$stage/DEBIAN/conffiles"

mkdir -p "$out"
deb=$out/${name}_${version}_$arch.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
