#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the plots need, where they are missing.
# Any installed gnuplot 5 (gnuplot-nox, gnuplot-qt or gnuplot-x11) serves the plots and is kept;
# gnuplot-nox is installed only when none is there.
# Usage: install-deps.sh [--simulate]
#   --simulate  installs nothing: prints the packages it would install and apt-get's plan for them
#               (apt-get -s). The installed packages are read from the dpkg status file apt is
#               configured with (Dir::State::status), so APT_CONFIG may name another one.
set -euo pipefail
simulate=false
case $# in
  0) ;;
  1) [ "$1" = --simulate ] || { echo "usage: install-deps.sh [--simulate]" >&2; exit 1; }
     simulate=true ;;
  *) echo "usage: install-deps.sh [--simulate]" >&2; exit 1 ;;
esac
packages=(g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev clang
  libclang-rt-dev gemmi-dev qt6-base-dev qt6-qpa-plugins fonts-dejavu-core xvfb xauth
  assistant-qt6 qt6-documentation-tools python3-numpy python3-scipy python3-sasmodels python3-gemmi poppler-utils
  python3-markdown openbox)
gnuplot_packages=(gnuplot-nox gnuplot-qt gnuplot-x11)

status_file=/var/lib/dpkg/status
eval "$(apt-config shell status_file Dir::State::status/f)"
dpkg_database=$(dirname "$status_file")

# Prints the version of an installed package; fails when the package is not installed.
installed_version() {
  local state
  state=$(dpkg-query --admindir="$dpkg_database" -W -f='${db:Status-Status} ${Version}' "$1" \
    2>/dev/null) || return 1
  [ "${state%% *}" = installed ] || return 1
  echo "${state#* }"
}

has_gnuplot_5() {
  local package version
  for package in "${gnuplot_packages[@]}"; do
    version=$(installed_version "$package") || continue
    dpkg --compare-versions "$version" ge 5 && return 0
  done
  return 1
}

missing=()
for package in "${packages[@]}"; do
  installed_version "$package" >/dev/null || missing+=("$package")
done
has_gnuplot_5 || missing+=(gnuplot-nox)

if $simulate; then
  if [ ${#missing[@]} -eq 0 ]; then
    echo "Nothing to install."
  else
    echo "To install: ${missing[*]}"
    apt-get -s install --no-install-recommends "${missing[@]}"
  fi
  exit 0
fi
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
