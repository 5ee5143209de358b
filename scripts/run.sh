#!/usr/bin/env bash
# Installs what is missing, builds the program, lays out a default
# installation (kept between runs: existing data stays) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh corvanta
export CORVANTA_HOME=${CORVANTA_HOME:-$HOME/.local/share/corvanta}
if [ -x build/tools/install/corvanta-install ]; then
  build/tools/install/corvanta-install "$CORVANTA_HOME" "$PWD/build/src/app/corvanta"
fi
exec build/src/app/corvanta "$@"
