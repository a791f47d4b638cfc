#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR) and checks it file by file: the program and
# the command-line tool, the help, the desktop entry, the icons, the metainfo and the catalogue
# file type, with the desktop's own validators.
# usage: install_test.sh <build folder>
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr/local >/dev/null
root="$stage/usr/local"
fail=0
need() {
  if [ ! -e "$root/$1" ]; then echo "missing: $1"; fail=1; fi
}
need bin/reelcabinet
need bin/reelcab
need libexec/reelcab-report
[ -x "$root/bin/reelcabinet" ] || { echo "bin/reelcabinet is not executable"; fail=1; }
[ -x "$root/bin/reelcab" ] || { echo "bin/reelcab is not executable"; fail=1; }
[ -x "$root/libexec/reelcab-report" ] || { echo "libexec/reelcab-report is not executable"; fail=1; }
need share/ReelCabinet/FILM.html
need share/applications/org.reelcabinet.ReelCabinet.desktop
need share/metainfo/org.reelcabinet.ReelCabinet.metainfo.xml
need share/mime/packages/org.reelcabinet.ReelCabinet.xml
for size in 16 22 24 32 48 64 128 256; do
  icon="share/icons/hicolor/${size}x${size}/apps/org.reelcabinet.ReelCabinet.png"
  need "$icon"
  if [ -e "$root/$icon" ]; then
    # Each size is a PNG of exactly that size.
    got=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8]==b"\x89PNG\r\n\x1a\n" else "not-png")' "$root/$icon")
    [ "$got" = "${size}x${size}" ] || { echo "$icon is $got"; fail=1; }
  fi
done
# Nothing else goes outside the program's own folders and the desktop's standard ones.
stray=$(cd "$root" && find . -type f | grep -Ev '^\./(bin/(reelcabinet|reelcab)|libexec/reelcab-report|share/(ReelCabinet|applications|metainfo|mime/packages|icons/hicolor)/)' || true)
[ -z "$stray" ] || { echo "unexpected files: $stray"; fail=1; }

# reelcab hands its report command to the report program where that is installed: the program
# answers a command line without a file with its usage (2), a missing one would be 1.
set +e
said=$("$root/bin/reelcab" report 2>&1)
code=$?
set -e
[ "$code" -eq 2 ] || { echo "reelcab report did not reach the report program ($code): $said"; fail=1; }

desktop-file-validate "$root/share/applications/org.reelcabinet.ReelCabinet.desktop" || fail=1
appstreamcli validate --no-net "$root/share/metainfo/org.reelcabinet.ReelCabinet.metainfo.xml" || fail=1
grep -q '^Exec=reelcabinet %f$' "$root/share/applications/org.reelcabinet.ReelCabinet.desktop" ||
  { echo "the desktop entry does not pass a file to the program"; fail=1; }

# The file type database built from the staged package knows both spellings of the extension.
update-mime-database "$root/share/mime" >/dev/null
for pattern in '\*\.flm' '\*\.FLM'; do
  grep -q "application/x-reelcabinet-catalogue:$pattern" "$root/share/mime/globs2" ||
    { echo "the file type has no glob $pattern"; fail=1; }
done
grep -q 'MimeType=application/x-reelcabinet-catalogue;' \
  "$root/share/applications/org.reelcabinet.ReelCabinet.desktop" ||
  { echo "the desktop entry does not name the catalogue file type"; fail=1; }
exit $fail
