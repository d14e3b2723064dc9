#!/usr/bin/env bash
# Installs every Debian package Vantrel needs to build, test and run.
# Packages already installed are skipped; apt-get update runs only when
# something is missing, so a second run costs a second.
#   scripts/install-deps.sh          build, test, run
#   scripts/install-deps.sh --fuzz   also clang with its sanitizer and
#                                    libFuzzer runtimes (.ci/run's fuzz step)
#   scripts/install-deps.sh --bench  also what the benchmarks drive the
#                                    window with on an X server: xdotool for
#                                    the keys, xwd and ImageMagick's import
#                                    for the screen, python3 for the script
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
    libqcustomplot-dev libqcustomplot2.1-qt6
    libqt6svg6 adwaita-icon-theme
    libsqlite3-dev sqlite3
    liblog4cplus-dev libpugixml-dev libcsv-dev libxlsxwriter-dev libminizip-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth fonts-noto-cjk
    # Printing: the PDF tests read their files back with pdfinfo/pdftotext.
    poppler-utils
    # The Debian package and its test: icon rendering, dependency lookup,
    # the desktop-entry and metainfo checks, reading a workbook back.
    dpkg-dev file librsvg2-bin desktop-file-utils appstream unzip
)
if [ "${1:-}" = "--fuzz" ]; then
    # libFuzzer and clang's ASan/UBSan runtimes live in libclang-rt-dev.
    PACKAGES+=(clang libclang-rt-dev)
fi
if [ "${1:-}" = "--bench" ]; then
    PACKAGES+=(xdotool x11-apps imagemagick python3)
fi

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

# Another package manager may hold the lock: a desktop's automatic updates
# right after login, a software centre, a second terminal. apt waits for it
# (up to ten minutes) instead of failing, and this script says why nothing
# seems to happen meanwhile. Whether a lock is held is read from
# /proc/locks, which needs no root: dpkg and apt hold fcntl locks on these
# files.
LOCK_WAIT_SECONDS=600
LOCK_FILES=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

lock_holder() {
    local file inode pid
    for file in "${LOCK_FILES[@]}"; do
        [ -e "$file" ] || continue
        inode=$(stat -c %i "$file")
        # A line of /proc/locks: "1: POSIX ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF"
        # ("1: -> POSIX …" for a waiter, one field further on).
        pid=$(awk -v inode="$inode" '{
                  for (i = 2; i <= NF; ++i)
                      if ($i ~ /^[0-9a-f]+:[0-9a-f]+:[0-9]+$/) {
                          n = split($i, id, ":")
                          if (id[n] == inode) { print $(i - 1); exit }
                      }
              }' /proc/locks 2>/dev/null)
        if [ -n "$pid" ]; then
            echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo unknown))"
            return 0
        fi
    done
    return 1
}

wait_for_package_lock() {
    local waited=0 holder
    while holder=$(lock_holder); do
        if [ "$waited" -ge "$LOCK_WAIT_SECONDS" ]; then
            echo "install-deps: the package manager's lock is still held by process $holder after $((LOCK_WAIT_SECONDS / 60)) minutes; trying anyway" >&2
            return 0
        fi
        if [ $((waited % 30)) -eq 0 ]; then
            echo "install-deps: another package manager (process $holder) holds the lock;" \
                 "waiting for it to finish (up to $((LOCK_WAIT_SECONDS / 60)) minutes, $waited s so far)" >&2
        fi
        sleep 5
        waited=$((waited + 5))
    done
}

APT_OPTIONS=(-o "DPkg::Lock::Timeout=$LOCK_WAIT_SECONDS")

echo "install-deps: installing ${missing[*]}" >&2
wait_for_package_lock
$SUDO apt-get "${APT_OPTIONS[@]}" update -qq
wait_for_package_lock
DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${APT_OPTIONS[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
