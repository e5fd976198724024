#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then every
# test program runs once more under the address and undefined-behaviour
# sanitizers.
set -eu
cd "$(dirname "$0")"
. ./scripts_common.sh
varnok_install
varnok_comma_locale
varnok_build
jobs=$(nproc 2>/dev/null || echo 2)
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Release -DVARNOK_SANITIZE=ON -DVARNOK_BENCH=OFF
cmake --build build-asan -j "$jobs"
export QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
build-asan/tests/core/test_core
# Qt keeps some allocations until exit, which the leak checker would report.
export ASAN_OPTIONS=detect_leaks=0
(cd build-asan && ctest --output-on-failure -j "$jobs")
