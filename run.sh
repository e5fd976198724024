#!/usr/bin/env bash
# Installs what is missing, builds and starts Varnok with the given arguments.
set -eu
cd "$(dirname "$0")"
. ./scripts_common.sh
varnok_install
varnok_build varnok
exec build/ui/varnok "$@"
