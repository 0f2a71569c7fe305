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
# On a desktop just started, another package run (PackageKit, unattended-
# upgrades, apt's daily update) may hold apt's and dpkg's locks for minutes:
# apt waits for them up to lock_wait seconds, once told why, then gives up.
lock_wait=900
locks="/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock"

# True when a process holds a lock on one of the files of $locks: the kernel
# lists each locked file in /proc/locks as MAJOR:MINOR:INODE, in hex but the
# inode.
lock_held() {
  for lock in $locks; do
    [ -e "$lock" ] || continue
    device=$(stat -c %d "$lock")
    file=$(printf '%02x:%02x:%s' $(((device >> 8) & 0xfff)) \
      $(((device & 0xff) | ((device >> 12) & 0xfff00))) "$(stat -c %i "$lock")")
    grep -q " $file " /proc/locks 2>/dev/null && return 0
  done
  return 1
}

if lock_held; then
  echo "Another package manager is running (dpkg's lock is held): waiting for it, at most $((lock_wait / 60)) minutes."
fi
waited=0
while lock_held && [ $waited -lt $lock_wait ]; do
  sleep 5
  waited=$((waited + 5))
done
echo "Installing:$missing"
# The lock can be taken again between the check and apt's start.
$sudo apt-get -o DPkg::Lock::Timeout=$lock_wait update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=$lock_wait \
  install -y -qq --no-install-recommends $missing
