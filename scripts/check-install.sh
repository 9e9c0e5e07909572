#!/usr/bin/env bash
# Installs a build into a temporary DESTDIR and checks what a desktop gets:
# exactly the expected files, a valid desktop entry and AppStream metadata,
# and a Debian package that lintian finds no error in.
#   scripts/check-install.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
id=org.tarvola.Tarvola
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null

expected=$(cat <<LIST
usr/bin/tarvola
usr/bin/tarvola-convert
usr/lib/python3/dist-packages/tarvola/__init__.py
usr/lib/python3/dist-packages/tarvola/__init__.pyi
usr/lib/python3/dist-packages/tarvola/_errors.py
usr/lib/python3/dist-packages/tarvola/_tarvola.$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_config_var("SOABI"))').so
usr/lib/python3/dist-packages/tarvola/dask.py
usr/lib/python3/dist-packages/tarvola/dask.pyi
usr/lib/python3/dist-packages/tarvola/py.typed
usr/share/applications/$id.desktop
usr/share/doc/tarvola/README.md
usr/share/doc/tarvola/changelog.gz
usr/share/doc/tarvola/copyright
usr/share/icons/hicolor/128x128/apps/$id.png
usr/share/icons/hicolor/256x256/apps/$id.png
usr/share/icons/hicolor/48x48/apps/$id.png
usr/share/man/man1/tarvola-convert.1.gz
usr/share/man/man1/tarvola.1.gz
usr/share/metainfo/$id.metainfo.xml
LIST
)
installed=$(cd "$dest" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if [ "$installed" != "$(echo "$expected" | LC_ALL=C sort)" ]; then
  echo "install: the installed files differ from the expected ones:"
  diff <(echo "$expected" | LC_ALL=C sort) <(echo "$installed") || true
  exit 1
fi
echo "install: $(echo "$installed" | wc -l) files, as expected"
# The Python module imports from where it is installed.
PYTHONPATH="$dest/usr/lib/python3/dist-packages" /usr/bin/python3 -c "import tarvola, tarvola.dask" ||
  { echo "install: the Python module does not import"; exit 1; }
desktop-file-validate "$dest/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$dest/usr/share/metainfo/$id.metainfo.xml"
version=$("$dest/usr/bin/tarvola-convert" --version)
grep -q "release version=\"${version##* }\"" "$dest/usr/share/metainfo/$id.metainfo.xml" ||
  { echo "install: the metadata's release is not $version"; exit 1; }

(cd "$build" && rm -f tarvola_*.deb && cpack -G DEB >/dev/null 2>&1)
deb=$(ls "$build"/tarvola_*.deb)
[ "$(basename "$deb")" = "tarvola_${version##* }_$(dpkg --print-architecture).deb" ] ||
  { echo "package: unexpected name $deb"; exit 1; }
if ! lintian --fail-on error "$deb" > "$dest/lintian.txt" 2>&1; then
  grep -v 'root privileges' "$dest/lintian.txt"
  echo "package: lintian found errors"
  exit 1
fi
echo "package: $(basename "$deb"), lintian reports no error"
