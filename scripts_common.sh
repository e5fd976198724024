# Shared by run.sh and test.sh: install what is missing, then build into build/.
# The program alone needs the first list; the tests and benchmarks the rest.
VARNOK_RUN_PACKAGES="cmake g++ make qt6-base-dev libgsl-dev"
VARNOK_PACKAGES="$VARNOK_RUN_PACKAGES libgtest-dev libgmock-dev libbenchmark-dev locales"

# varnok_install [package list]: the given list, VARNOK_PACKAGES when none.
varnok_install() {
  local wanted="${1:-$VARNOK_PACKAGES}"
  local missing=()
  for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "Missing packages: ${missing[*]} (run as root or install sudo)" >&2; return 1; }
    sudo="sudo"
  fi
  echo "Installing: ${missing[*]}"
  varnok_apt $sudo apt-get update -q &&
    varnok_apt $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# varnok_apt command...: runs an apt-get command; when another process holds
# the package manager's lock, says so in one sentence in place of apt's error.
varnok_apt() {
  local err status=0 holder
  err=$(mktemp)
  "$@" 2>"$err" || status=$?
  if [ "$status" -ne 0 ] && grep -qiE "could not get lock|unable to acquire the dpkg frontend lock|unable to lock" "$err"; then
    holder=$(grep -oE "held by process [0-9]+( \([^)]*\))?" "$err" | head -n 1)
    rm -f "$err"
    echo "The package manager is in use by another process${holder:+ (${holder#held by })}: wait until it has finished, then run $0 again." >&2
    return 1
  fi
  cat "$err" >&2
  rm -f "$err"
  return "$status"
}

# varnok_build [target...]: configure Release into build/ with the tests and
# benchmarks and build the targets (all if none).
varnok_build() {
  local jobs targets=()
  jobs=$(nproc 2>/dev/null || echo 2)
  for t in "$@"; do targets+=(--target "$t"); done
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVARNOK_TESTS=ON -DVARNOK_BENCH=ON &&
    cmake --build build -j "$jobs" "${targets[@]}"
}

# varnok_build_program: the program alone into build/. A build folder that
# test.sh configured keeps its tests and benchmarks; a fresh one gets none,
# so that starting the program needs neither GoogleTest nor Google Benchmark.
varnok_build_program() {
  local jobs options=()
  jobs=$(nproc 2>/dev/null || echo 2)
  [ -f build/CMakeCache.txt ] || options=(-DVARNOK_TESTS=OFF -DVARNOK_BENCH=OFF)
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${options[@]}" &&
    cmake --build build -j "$jobs" --target varnok
}

# varnok_comma_locale: generates de_DE.UTF-8 when it is missing, for the test
# that runs the interface under a comma-decimal locale (it skips without it).
varnok_comma_locale() {
  locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8' && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "Cannot generate de_DE.UTF-8 (run as root or install sudo); the locale test will skip" >&2; return 0; }
    sudo="sudo"
  fi
  echo "Generating the locale de_DE.UTF-8"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 ||
    echo "Could not generate de_DE.UTF-8; the locale test will skip" >&2
}
