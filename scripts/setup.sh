#!/bin/sh
# Installs the Debian packages listed in scripts/packages/*.txt that are not
# installed yet, or only those of the named lists:
#
#   scripts/setup.sh [LIST...]      e.g. scripts/setup.sh e2e
#
# The lists of the Windows build lie in scripts/packages/windows/ and are
# installed only when named, e.g. scripts/setup.sh windows/build.
#
# Idempotent; uses sudo only when not running as root.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

lists=""
for name in "$@"; do
  [ -f "$here/packages/$name.txt" ] || { echo "$0: no package list $name" >&2; exit 2; }
  lists="$lists $here/packages/$name.txt"
done
[ -n "$lists" ] || lists=$(ls "$here"/packages/*.txt)

# shellcheck disable=SC2086
wanted=$(cat $lists | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=""
for pkg in $wanted; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  case "$status" in
    *" installed") ;;
    *) missing="$missing $pkg" ;;
  esac
done

if [ -z "$missing" ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=""
else
  sudo="sudo"
fi
echo "Installing:$missing"
$sudo apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
