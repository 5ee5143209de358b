#!/usr/bin/env bash
# Builds the screenshot tool and redraws the README's pictures in
# docs/screenshots/: the main window, the client window, the Product Control
# Center, the word processor, a policy's editor on its coverage notes and the
# Product Dates report dialog at 1280x1024, drawn off screen on a small
# sample agency. Extra arguments name further commands to picture (menu
# items' object names, e.g. BackupData1) and a folder: OUT=folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build} bash scripts/build.sh corvanta-screenshots
OUT=${OUT:-docs/screenshots}
LC_ALL=C.UTF-8 TZ=America/New_York "${BUILD_DIR:-build}/tools/screenshots/corvanta-screenshots" "$OUT" "$@"
echo "Pictures in $OUT"
