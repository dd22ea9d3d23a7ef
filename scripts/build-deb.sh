#!/usr/bin/env bash
# Builds the Debian package from the working tree: installs what the build
# needs when missing (as root directly or through sudo), builds in a copy of
# the tree under build-deb/ and checks the result with lintian.
# The package ends up as build-deb/kalto_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

packages=(debhelper dpkg-dev fakeroot lintian rsync)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

out=build-deb
rm -rf "$out"
mkdir -p "$out/src"
# dpkg-buildpackage writes beside the source folder: keep both inside out/.
rsync -a --exclude '/.git' --exclude '/build*' --exclude '/.cache' ./ "$out/src/"
(cd "$out/src" && dpkg-buildpackage -us -uc -b)
rm -rf "$out/src"
lintian --info "$out"/kalto_*.changes || true
ls "$out"/*.deb
