#!/usr/bin/env bash
# Builds the SQLite library every target links: Debian's own source package
# (the release apt offers, with Debian's patches and compile options) with a
# raised limit of attached files. A change over many table files commits
# atomically only as one transaction of one connection (the rollback
# journal's super-journal), and Debian's library attaches at most 10 files.
#
# Two of Debian's options are left out because they let SQL text reach
# memory or files the program never meant it to: the two-argument
# fts3_tokenizer() (SQL registers a tokenizer at any address it names, and
# the first virtual table using it calls through that address) and
# extension loading (load_extension() runs code from any library file).
#
# Built once per Debian version and recipe into a cache outside any build
# folder (a rebuild, another worktree or a fresh clone on the same machine
# reuses it); prints the folder holding include/sqlite3.h and
# lib/libsqlite3.a. Needs the deb-src entries and packages that
# scripts/install-deps.sh sets up.
set -euo pipefail

OUR_OPTS="-DSQLITE_MAX_ATTACHED=125"
# Debian's options that are dropped (see above); configure is told
# --disable-load-extension, which defines SQLITE_OMIT_LOAD_EXTENSION.
DROPPED_OPTS="-DSQLITE_ENABLE_FTS3_TOKENIZER -DSQLITE_ENABLE_LOAD_EXTENSION"
# The recipe's key is a digest of this script: any change to what it builds
# names a new cache folder, so every machine (CI included) builds the
# library anew instead of linking one made by the old recipe.
RECIPE=$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-12)
CACHE_ROOT=${CORVANTA_SQLITE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvanta-sqlite}

log() { echo "build-sqlite: $*" >&2; }
die() { log "$*"; exit 1; }

mkdir -p "$CACHE_ROOT"
version=$(apt-get source --print-uris sqlite3 2>/dev/null | sed -n "s/^'[^']*' sqlite3_\(.*\)\.dsc .*/\1/p" | head -n1 || true)
if [ -z "$version" ]; then
  # No source entry (install-deps not run yet): a build made earlier serves.
  cached=$(ls -d "$CACHE_ROOT"/*-"$RECIPE" 2>/dev/null | sort -V | tail -n1 || true)
  [ -n "$cached" ] && [ -f "$cached/lib/libsqlite3.a" ] && { echo "$cached"; exit 0; }
  die "apt knows no source of sqlite3: run scripts/install-deps.sh (it adds Debian's deb-src entries)"
fi
out="$CACHE_ROOT/${version}-${RECIPE}"
if [ -f "$out/lib/libsqlite3.a" ]; then
  echo "$out"
  exit 0
fi

# One builder at a time (parallel configures of several worktrees).
exec 9>"$CACHE_ROOT/.lock"
flock 9
if [ -f "$out/lib/libsqlite3.a" ]; then
  echo "$out"
  exit 0
fi

log "building SQLite $version from Debian's source (once per machine)"
work=$(mktemp -d "$CACHE_ROOT/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
# apt checks the files against the signed index; dpkg-source unpacks them,
# applies Debian's patches and checks the .dsc's checksums.
apt-get source --download-only -qq "sqlite3=$version" >"$work/fetch.log" 2>&1 || {
  cat "$work/fetch.log" >&2
  die "cannot fetch the source of sqlite3 $version"
}
dpkg-source -x "sqlite3_${version}.dsc" src >/dev/null 2>"$work/unpack.log" || {
  cat "$work/unpack.log" >&2
  die "cannot unpack the source of sqlite3 $version"
}

# Debian's compile options, read from its own debian/rules (hardening and
# the -DSQLITE_* list); no debug information, as in the project's builds.
flags=$(cd src && make -s -f debian/rules -f <(printf 'print-flags:\n\t@echo "$(CPPFLAGS) $(CFLAGS)"\n') print-flags)
cflags=""
for f in $flags; do
  case "$f" in
    -g | -ffile-prefix-map=*) continue ;;
  esac
  for d in $DROPPED_OPTS; do
    case "$f" in
      "$d" | "$d"=*) continue 2 ;;
    esac
  done
  cflags+=" $f"
done
cflags+=" $OUR_OPTS"

mkdir bld
cd bld
# Configure as debian/rules does. Debian's patch that drops the
# malloc_usable_size check from configure.ac is given to the configure
# script as its answer (it is not regenerated here).
ac_cv_func_malloc_usable_size=no CFLAGS="$cflags" ../src/configure \
  --enable-threadsafe --disable-load-extension --enable-json --enable-fts4 --enable-fts5 \
  --disable-tcl --disable-readline >configure.log 2>&1 || {
  tail -n 30 configure.log >&2
  die "configure failed"
}
# The amalgamation (one C file) compiles in one step.
make -s sqlite3.c >make.log 2>&1 || {
  tail -n 30 make.log >&2
  die "making sqlite3.c failed"
}
# The library's own compile command for it, without libtool.
cc_line=$(make -s -n sqlite3.lo | grep -e ' -c sqlite3.c' | sed 's|^\./libtool --mode=compile --tag=CC ||')
[ -n "$cc_line" ] || die "no compile command for sqlite3.c"
for d in $DROPPED_OPTS; do
  case " $cc_line " in
    *" $d "* | *" $d="*) die "the compile command still sets $d" ;;
  esac
done
eval "$cc_line -o sqlite3.o" || die "compiling sqlite3.c failed"
ar rcs libsqlite3.a sqlite3.o

stage="$work/out"
mkdir -p "$stage/include" "$stage/lib"
cp sqlite3.h sqlite3ext.h "$stage/include/"
cp libsqlite3.a "$stage/lib/"
{
  echo "Debian source: sqlite3 $version"
  echo "Compiled: $cc_line"
} >"$stage/BUILD-INFO"
rm -rf "$out"
mv "$stage" "$out"
log "done: $out"
echo "$out"
