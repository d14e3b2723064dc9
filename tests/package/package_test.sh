#!/usr/bin/env bash
# Builds the Debian package from the build tree (no second compile: CPack
# installs what the build made), unpacks it into a scratch root and runs the
# programs from there, as an installed copy under /usr would run.
#   package_test.sh BUILD_DIR CPACK PNG_ICONS(0|1)
# Exit 77 (skipped) only when a tool the check needs is not installed.
set -euo pipefail

BUILD_DIR=$1
CPACK=$2
PNG_ICONS=$3

for tool in "$CPACK" dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool is not installed (scripts/install-deps.sh installs it)"
        exit 77
    fi
done

SCRATCH=$(mktemp -d)
GUI_PID=""
cleanup() {
    if [ -n "$GUI_PID" ]; then kill "$GUI_PID" 2>/dev/null || true; fi
    rm -rf "$SCRATCH"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# gzip instead of the default xz keeps the run short; the package is the
# same but for its compression.
"$CPACK" --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$SCRATCH/out" \
    -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$SCRATCH/cpack.log" 2>&1 \
    || { cat "$SCRATCH/cpack.log"; fail "cpack could not build the package"; }
DEB=$(find "$SCRATCH/out" -maxdepth 1 -name 'vantrel_*.deb' | head -n 1)
[ -n "$DEB" ] || { cat "$SCRATCH/cpack.log"; fail "no vantrel_*.deb in $SCRATCH/out"; }
echo "package: $(basename "$DEB")"

# The dependencies are the runtime packages of the linked libraries.
DEPENDS=$(dpkg-deb -f "$DEB" Depends)
echo "Depends: $DEPENDS"
for package in libc6 libqt6core6 libsqlite3-0 liblog4cplus; do
    case "$DEPENDS" in
        *"$package"*) ;;
        *) fail "Depends lacks $package" ;;
    esac
done

ROOT="$SCRATCH/root"
dpkg-deb -x "$DEB" "$ROOT"
USR="$ROOT/usr"
for file in bin/vantrel-cli share/vantrel/Language/Language.xml share/vantrel/Language/zh_CN.xml \
            share/vantrel/Language/en_US.xml share/vantrel/log4cplus.cfg \
            share/applications/org.vantrel.Vantrel.desktop share/metainfo/org.vantrel.Vantrel.metainfo.xml \
            share/icons/hicolor/scalable/apps/org.vantrel.Vantrel.svg share/man/man1/vantrel-cli.1.gz \
            share/doc/vantrel/copyright; do
    [ -f "$USR/$file" ] || fail "the package lacks /usr/$file"
done
if [ "$PNG_ICONS" = 1 ]; then
    for size in 16 32 48 256; do
        icon="$USR/share/icons/hicolor/${size}x${size}/apps/org.vantrel.Vantrel.png"
        [ -f "$icon" ] || fail "the package lacks the ${size}px icon"
    done
fi

desktop-file-validate "$USR/share/applications/org.vantrel.Vantrel.desktop" \
    || fail "desktop-file-validate refused the desktop entry"
appstreamcli validate --no-net "$USR/share/metainfo/org.vantrel.Vantrel.metainfo.xml" \
    || fail "appstreamcli refused the metainfo file"

# The command-line tool from the unpacked root, in a folder of its own.
CLI="$USR/bin/vantrel-cli"
mkdir -p "$SCRATCH/work"
cd "$SCRATCH/work"
VERSION=$("$CLI" --version)
echo "$VERSION"
grep -q "^vantrel-cli [0-9]" <<<"$VERSION" || fail "--version names no version"
grep -q "GPL-3.0-or-later" <<<"$VERSION" || fail "--version has no licence notice"
"$CLI" sample samples "$SCRATCH/work/line.db" --rows 2500 >/dev/null
INFO=$("$CLI" info "$SCRATCH/work/line.db")
grep -qx "kind: SampleData" <<<"$INFO" || fail "info: $INFO"
grep -qx "records: 2500" <<<"$INFO" || fail "info: $INFO"
grep -qx "pages: 3" <<<"$INFO" || fail "info: $INFO"

# The application from a working folder that is not its own: it finds its
# language files in /usr/share/vantrel and keeps settings, log and temporary
# folder in the user's folders, writing nothing into the working folder or
# next to the executable.
GUI="$USR/bin/vantrel"
if [ -x "$GUI" ]; then
    HOME_DIR="$SCRATCH/home"
    mkdir -p "$HOME_DIR/documents"
    cd "$HOME_DIR/documents"
    HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/config" XDG_STATE_HOME="$HOME_DIR/state" \
        XDG_CACHE_HOME="$HOME_DIR/cache" QT_QPA_PLATFORM=offscreen "$GUI" >"$SCRATCH/gui.log" 2>&1 &
    GUI_PID=$!
    SETTINGS="$HOME_DIR/config/vantrel/RoruDize.ini"
    for _ in $(seq 1 100); do
        if [ -f "$SETTINGS" ] && ls -d "$HOME_DIR"/cache/vantrel/tempFile* >/dev/null 2>&1; then
            break
        fi
        kill -0 "$GUI_PID" 2>/dev/null || { cat "$SCRATCH/gui.log"; fail "the application ended at start"; }
        sleep 0.1
    done
    kill "$GUI_PID"
    wait "$GUI_PID" 2>/dev/null || true
    GUI_PID=""
    [ -f "$SETTINGS" ] || { cat "$SCRATCH/gui.log"; fail "no settings file in the XDG config folder"; }
    grep -q "LANGUAGEID=0" "$SETTINGS" || fail "the settings file holds no language"
    [ -f "$HOME_DIR/state/vantrel/log/vantrel.log" ] || fail "no log in the XDG state folder"
    ls -d "$HOME_DIR"/cache/vantrel/tempFile* >/dev/null 2>&1 || fail "no temporary folder in the cache folder"
    leftovers=$(ls -A "$HOME_DIR/documents")
    [ -z "$leftovers" ] || fail "the application wrote into its working folder: $leftovers"
    [ ! -e "$USR/bin/tempFile" ] || fail "the application made its temporary folder in /usr/bin"
fi
echo "package test passed"
