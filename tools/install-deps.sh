#!/usr/bin/env bash
# Installs the Debian packages the build, the simulator and the tests need, when they are missing,
# and generates the pt_BR.UTF-8 locale (a decimal comma) that the settings tests read numbers
# under. Extra arguments name more packages (tools/run-tests.sh adds the cross compiler and
# qemu-user for the ARM build this way, and Node.js, npm and Chromium for the browser tests).
set -euo pipefail

packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev nlohmann-json3-dev locales python3
    "$@")
comma_locale="pt_BR.UTF-8"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "Cannot run '$*': run as root or install sudo." >&2
        exit 1
    fi
}

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    as_root apt-get update -qq
    as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# locale -a lists pt_BR.UTF-8 as pt_BR.utf8.
if ! locale -a 2>/dev/null | grep -qix 'pt_BR\.utf-\?8'; then
    echo "Generating the $comma_locale locale"
    # Listed in /etc/locale.gen, so that a later locale-gen (a package upgrade) keeps it.
    if grep -q "^# *$comma_locale UTF-8" /etc/locale.gen 2>/dev/null; then
        as_root sed -i "s/^# *\($comma_locale UTF-8\)/\1/" /etc/locale.gen
    elif ! grep -q "^$comma_locale UTF-8" /etc/locale.gen 2>/dev/null; then
        echo "$comma_locale UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
    fi
    as_root locale-gen
fi
