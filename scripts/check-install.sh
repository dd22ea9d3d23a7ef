#!/usr/bin/env bash
# Installs a build into a fresh folder and checks the installed tree: the
# program, the element database and templates, the desktop entry and metainfo
# (validated), the icon and the manual page; then runs the installed program
# as a user would, a first start and a second one that hands it a file.
# Usage: check-install.sh BUILD_DIR PREFIX APP_ID VERSION DATA_DIR
set -euo pipefail
build=$1 prefix=$2 id=$3 version=$4 data=$5

fail() {
  echo "check-install: $*" >&2
  exit 1
}
present() {
  [ -f "$prefix/$1" ] || fail "missing $prefix/$1"
}

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

[ -x "$prefix/bin/kalto" ] || fail "no program in $prefix/bin"
present share/kalto/syntaxe.snx
cmp -s "$data/syntaxe.snx" "$prefix/share/kalto/syntaxe.snx" || fail "the element database differs"
for template in "$data"/sablony/*.sbl; do
  present "share/kalto/sablony/$(basename "$template")"
done
present "share/icons/hicolor/scalable/apps/$id.svg"
present share/man/man1/kalto.1

entry=$prefix/share/applications/$id.desktop
present "share/applications/$id.desktop"
desktop-file-validate "$entry" | { grep -v ': hint: ' || true; } | { ! grep .; } ||
  fail "desktop-file-validate found faults in $entry"
grep -qx "Icon=$id" "$entry" || fail "the desktop entry does not name the icon $id"
grep -qx "Exec=kalto %F" "$entry" || fail "the desktop entry does not start kalto with its files"
present "share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
  fail "appstreamcli rejects the metainfo"

[ "$("$prefix/bin/kalto" --version)" = "Kalto $version" ] || fail "kalto --version"

# The installed program as the running one, and a second start handing it a file.
runtime=$(mktemp -d)
trap 'kill "$first" 2>/dev/null || true; rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=offscreen DISPLAY=:check-install
unset WAYLAND_DISPLAY
"$prefix/bin/kalto" &
first=$!
for _ in $(seq 100); do
  [ -S "$runtime/$id-_check-install.socket" ] && break
  kill -0 "$first" 2>/dev/null || fail "the installed program ended at its start"
  sleep 0.1
done
[ -S "$runtime/$id-_check-install.socket" ] || fail "the installed program does not listen"
timeout 10 "$prefix/bin/kalto" "$prefix/share/kalto/syntaxe.snx" ||
  fail "a second start did not hand its file over"
kill -0 "$first" 2>/dev/null || fail "the installed program ended"
echo "check-install: the installed tree in $prefix is complete and runs"
