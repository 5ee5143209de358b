#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent and non-interactive; the one list of the project's packages.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config
  # Qt 6 (widgets, printing, network, serial ports) and image formats
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-image-formats-plugins libgl-dev
  # tables, archives, images, spell check, scanning
  libsqlite3-dev sqlite3 zlib1g-dev libzip-dev libtiff-dev libhunspell-dev hunspell-en-us libsane-dev
  # dBASE files of the data export, and their reader in the tests
  libshp-dev python3-dbfread
  # SMTP with STARTTLS and MIME for e-mail
  libcurl4-openssl-dev
  # fonts: "Arial" resolves to the metric-compatible Liberation Sans
  fonts-liberation2 fontconfig
  # tests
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

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
