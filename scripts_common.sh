# Shared by run.sh and test.sh: install what is missing, then build into build/.
VARNOK_PACKAGES="cmake g++ make qt6-base-dev libgsl-dev libgtest-dev libgmock-dev libbenchmark-dev locales"

varnok_install() {
  local missing=()
  for p in $VARNOK_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "Missing packages: ${missing[*]} (run as root or install sudo)" >&2; return 1; }
    sudo="sudo"
  fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# varnok_build [target...]: configure Release into build/ and build the targets (all if none).
varnok_build() {
  local jobs targets=()
  jobs=$(nproc 2>/dev/null || echo 2)
  for t in "$@"; do targets+=(--target "$t"); done
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVARNOK_TESTS=ON -DVARNOK_BENCH=ON &&
    cmake --build build -j "$jobs" "${targets[@]}"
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
