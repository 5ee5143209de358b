#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent and non-interactive; the one list of the project's packages.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config
  # Qt 6 (widgets, printing, network, serial ports) and image formats
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-image-formats-plugins libgl-dev
  # SQLite is built from Debian's source package (scripts/build-sqlite.sh):
  # unpacking, Debian's build flags, the amalgamation's generator
  dpkg-dev gcc make xz-utils tcl
  # tables, archives, images, spell check, scanning
  sqlite3 zlib1g-dev libzip-dev libtiff-dev libhunspell-dev hunspell-en-us libsane-dev
  # dBASE files of the data export, and their reader in the tests
  libshp-dev python3-dbfread
  # SMTP with STARTTLS and MIME for e-mail
  libcurl4-openssl-dev
  # fonts: "Arial" resolves to the metric-compatible Liberation Sans
  fonts-liberation2 fontconfig
  # tests
  # a desktop's usual fonts besides the project's own: the windows' layout
  # must not depend on the fonts a machine has (the notes windows' test runs
  # with these and with the project's fonts only)
  fonts-urw-base35 gsfonts fonts-droid-fallback fonts-noto-mono
  # the icon theme the command pictures are built from
  elementary-xfce-icon-theme
  libgtest-dev libgmock-dev libbenchmark-dev poppler-utils unzip zip unrtf
  # SANE's test backend stands in for a scanner in the imaging tests
  sane-utils libsane1
  # benchmarks: parallel gzip, the fair baseline of the backup benchmark
  pigz
  # LibreOffice opens the RTF files the letter library saves
  libreoffice-writer-nogui
  python3 python3-pyftpdlib python3-aiosmtpd xvfb xauth
  # FTP over TLS in the backup media tests (certificate made by openssl), 7z for ZIP checks
  python3-openssl openssl p7zip-full
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# Source entries for Debian's own archives (the SQLite build fetches its
# source package through apt), made from the binary entries already there.
need_update=0
SRC_LIST=/etc/apt/sources.list.d/corvanta-deb-src
if [ ! -e "$SRC_LIST.sources" ] && [ ! -e "$SRC_LIST.list" ] &&
  ! apt-get source --print-uris -qq sqlite3 >/dev/null 2>&1; then
  # deb822 paragraphs signed with Debian's archive key or on debian.org.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb/ && /debian-archive-keyring|debian\.org/ && !/(^|\n)Enabled: *no/ {
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
  done | $SUDO tee "$SRC_LIST.sources" >/dev/null
  # One-line entries.
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    grep -E '^deb .*(debian\.org|/debian/? |/debian-security/? )' | sed 's/^deb /deb-src /' |
    $SUDO tee "$SRC_LIST.list" >/dev/null || true
  if [ ! -s "$SRC_LIST.sources" ] && [ ! -s "$SRC_LIST.list" ]; then
    echo "install-deps: no Debian archive entry to make source entries from" >&2
    exit 1
  fi
  need_update=1
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ] || [ $need_update -eq 1 ]; then
  $SUDO apt-get update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
