#!/usr/bin/env bash
# Installs the Debian packages that the named groups of work need and this machine
# lacks; silent and quick (a few file tests) when nothing is missing. The one list of
# the repository's dependencies: the Makefile runs it before every target, CI too.
#
#   tools/install-deps.sh GROUP...
#     build   the program itself (make, make run, make install)
#     test    the tests (make test, make test-sanitize): GoogleTest, ncgen, the browser test
#     bench   the benchmarks (make bench)
#     fuzz    the fuzz targets (make fuzz): clang and its libFuzzer runtime
#     models  the outside model checks of CI (SWAN, WAVEWATCH III, wavespectra)
#
# Each need is "test:package": the package is wanted when the test fails. Tests:
# h=FILE (a header under /usr/include or its multiarch folder), c=NAME (a command on
# PATH), f=PATH (a file), g=GLOB (some file matches), p=MODULE (a pkg-config module),
# y=MODULE (a module of Debian's python3, which the packages install for).
set -euo pipefail

need_build=(c=cmake:cmake c=g++:g++ c=make:make c=ninja:ninja-build c=pkg-config:pkg-config
  h=zlib.h:zlib1g-dev p=netcdf:libnetcdf-dev h=CLI/CLI.hpp:libcli11-dev h=curl/curl.h:libcurl4-openssl-dev)
need_test=(h=gtest/gtest.h:libgtest-dev c=ncgen:netcdf-bin
  h=nlohmann/json.hpp:nlohmann-json3-dev c=chromium:chromium c=identify:imagemagick f=/usr/bin/python3:python3
  y=netCDF4:python3-netcdf4)
need_bench=(h=benchmark/benchmark.h:libbenchmark-dev f=/usr/bin/python3:python3 y=numpy:python3-numpy)
need_fuzz=(c=clang++:clang g=/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a:libclang-rt-14-dev)
need_models=(c=gfortran:gfortran c=perl:perl h=netcdf.mod:libnetcdff-dev f=/usr/bin/python3:python3
  y=numpy:python3-numpy y=scipy:python3-scipy y=pandas:python3-pandas y=xarray:python3-xarray
  y=netCDF4:python3-netcdf4 y=dask:python3-dask y=sortedcontainers:python3-sortedcontainers y=yaml:python3-yaml)

present() {
  local test=$1
  case $test in
    h=*) [ -e "/usr/include/${test#h=}" ] || compgen -G "/usr/include/*-linux-gnu/${test#h=}" >/dev/null ;;
    c=*) command -v "${test#c=}" >/dev/null 2>&1 ;;
    f=*) [ -e "${test#f=}" ] ;;
    g=*) compgen -G "${test#g=}" >/dev/null ;;
    p=*) command -v pkg-config >/dev/null 2>&1 && pkg-config --exists "${test#p=}" ;;
    y=*) [ -x /usr/bin/python3 ] && /usr/bin/python3 -c "import ${test#y=}" 2>/dev/null ;;
  esac
}

[ $# -gt 0 ] || set -- build
missing=()
for group in "$@"; do
  declare -n needs="need_$group" 2>/dev/null || { echo "install-deps.sh: unknown group '$group'" >&2; exit 2; }
  for need in "${needs[@]}"; do
    package=${need##*:}
    present "${need%:*}" && continue
    [[ " ${missing[*]} " == *" $package "* ]] || missing+=("$package")
  done
  unset -n needs
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
elif command -v sudo >/dev/null 2>&1 && [ -t 0 ]; then
  as_root=(sudo)  # asks for the password on the terminal
else
  as_root=(none)
fi
if [ "${as_root[*]}" = none ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "quellan: missing Debian packages (install them as root, then run make again): ${missing[*]}" >&2
  exit 1
fi

echo "install-deps.sh: installing ${missing[*]}" >&2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export DEBIAN_FRONTEND=noninteractive
if ! { "${as_root[@]}" apt-get update -q && "${as_root[@]}" apt-get install -y -q "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "quellan: apt-get could not install: ${missing[*]}" >&2
  exit 1
fi
