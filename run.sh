#!/usr/bin/env bash
# Installs what is missing, builds Varnok in its checkout and starts it with
# the given arguments in the folder run.sh was started from, so that the
# crash-recovery copy and new projects land there and not in the sources.
set -eu
here=$(pwd)
cd "$(dirname "$0")"
root=$(pwd)
. ./scripts_common.sh
varnok_install "$VARNOK_RUN_PACKAGES"
varnok_build_program
cd "$here"
exec "$root/build/ui/varnok" "$@"
