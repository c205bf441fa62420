#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the plots need, where they are missing.
set -euo pipefail
packages=(g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev gnuplot-nox clang
  libclang-rt-dev gemmi-dev qt6-base-dev qt6-qpa-plugins fonts-dejavu-core xvfb xauth
  assistant-qt6 qt6-documentation-tools python3-numpy python3-scipy python3-sasmodels python3-gemmi poppler-utils openbox)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
