#!/usr/bin/env bash
# Installs what is missing, builds and starts Varnok with the given arguments.
set -eu
cd "$(dirname "$0")"
. ./scripts_common.sh
varnok_install
varnok_build -DVARNOK_TESTS=OFF -DVARNOK_BENCH=OFF
exec build/ui/varnok "$@"
