#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Orrindale need.
# Quick when everything is there already; asks apt only for what is missing.
set -euo pipefail
packages=(
    cmake g++ make pkg-config clang-format
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libreoffice-calc libreoffice-dev zlib1g-dev libxlsxwriter-dev libzip-dev
    fonts-liberation
    xvfb xauth imagemagick procps xdotool openbox wmctrl
    gnumeric python3-openpyxl
    clang libclang-rt-14-dev
    dpkg-dev lintian man-db
)
missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
