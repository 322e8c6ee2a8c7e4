#!/usr/bin/env bash
# Installs into a temporary DESTDIR and checks the file list, then validates
# the launcher entry and the AppStream description as installed.
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null

expected="usr/bin/tesselview
usr/libexec/tesselview/tesselview-thumbnailer
usr/share/applications/io.brindlework.tesselview.desktop
usr/share/icons/hicolor/scalable/apps/io.brindlework.tesselview.svg
usr/share/metainfo/io.brindlework.tesselview.metainfo.xml"
actual=$(cd "$stage" && find . -type f | sed 's|^\./||' | sort)
if [[ $actual != "$expected" ]]; then
  echo "installed files differ:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi

[[ -x $stage/usr/bin/tesselview ]] || { echo "program not executable"; exit 1; }
# The program finds its picture-making child from its own place.
[[ -x $stage/usr/libexec/tesselview/tesselview-thumbnailer ]] || { echo "picture maker not executable"; exit 1; }
desktop-file-validate "$stage/usr/share/applications/io.brindlework.tesselview.desktop"
appstreamcli validate --no-net --pedantic "$stage/usr/share/metainfo/io.brindlework.tesselview.metainfo.xml"
# The icon is a well-formed SVG that the desktop can draw.
rsvg=$(command -v rsvg-convert || true)
if [[ -n $rsvg ]]; then "$rsvg" -w 64 "$stage/usr/share/icons/hicolor/scalable/apps/io.brindlework.tesselview.svg" >/dev/null; fi
echo "install: ok"
