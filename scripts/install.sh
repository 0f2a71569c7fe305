#!/bin/sh
# Builds Mirelight's Debian package and installs it with apt-get.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
deb=$("$root/scripts/build-package.sh")
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get install -y -qq "$deb"
