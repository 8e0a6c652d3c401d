#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run need, only when one is missing.
set -euo pipefail

QUELTA_PACKAGES=(
    cmake ninja-build g++ pkg-config sqlite3
    qt6-base-dev qt6-charts-dev libqt6opengl6-dev libqt6sql6-sqlite libgl-dev
    libsqlite3-dev libpugixml-dev libcurl4-openssl-dev libssl-dev
    nlohmann-json3-dev zlib1g-dev libcpp-httplib-dev libgoogle-perftools-dev
    libgtest-dev libgmock-dev libbenchmark-dev qt6-translations-l10n
    libxmlsec1-dev faketime xvfb
    firebird3.0-server firebird3.0-utils libfbclient2 libqt6sql6-ibase
)

missing=()
for package in "${QUELTA_PACKAGES[@]}"; do
    if ! dpkg -s "$package" >/dev/null 2>&1; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${QUELTA_PACKAGES[@]}"
