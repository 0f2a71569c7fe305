#!/bin/sh
# Runs a command in a minimal Debian 12 root made for it on the spot, so that
# nothing installed by hand on this machine can stand in for a missing install
# step. The root gets this machine's own apt sources and fetch settings and a
# copy of the checkout (tracked and untracked files, not the ignored ones);
# the command runs as root inside that copy with /proc, /dev and a private
# /tmp mounted. The copy has no history: the last commit's date comes along
# as SOURCE_DATE_EPOCH (unless one is given), which dates what is built. The
# command gets mount and process namespaces of its own, so when it ends,
# whatever the outcome, every process it left behind is killed and every
# mount is gone; the root is then removed.
#
#   scripts/in-fresh-root.sh [--bring PATH]... [--take PATH]... <command> [arguments...]
#
# --bring PATH  also copies PATH (relative to the checkout, e.g. an ignored
#               build output) into the root's checkout
# --take PATH   copies PATH back from the root's checkout into this one after
#               the command succeeded
#
# Needs root (or sudo) and mmdebstrap, which it installs when missing.
set -eu
[ "$(id -u)" -eq 0 ] || exec sudo "$0" "$@"
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: $0 [--bring PATH]... [--take PATH]... <command> [arguments...]" >&2
  exit 2
}
bring=""
take=""
while [ $# -gt 0 ]; do
  case "$1" in
    --bring) [ $# -ge 2 ] || usage; bring="$bring $2"; shift 2 ;;
    --take) [ $# -ge 2 ] || usage; take="$take $2"; shift 2 ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || usage

if ! command -v mmdebstrap >/dev/null 2>&1; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null
fi

# The machine's own sources, in either format, and the apt settings that say
# how to fetch from them (e.g. a proxy or a snapshot's validity rules).
sources=""
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -s "$f" ] && sources="$sources $f"
done
[ -n "$sources" ] || { echo "$0: this machine has no apt sources" >&2; exit 1; }
aptopts=""
for f in /etc/apt/apt.conf /etc/apt/apt.conf.d/*; do
  [ -f "$f" ] && grep -qs '^[[:space:]]*Acquire' "$f" && aptopts="$aptopts --aptopt=$f"
done

base=$(mktemp -d "${TMPDIR:-/var/tmp}/mirelight-root.XXXXXX")
chroot_dir="$base/root"
cleanup() {
  # The mounts were made in namespaces that have ended, but make sure nothing
  # of the root is still mounted before deleting it.
  if grep -qs " $chroot_dir" /proc/self/mountinfo; then
    echo "$0: $chroot_dir is still mounted; left in place" >&2
  else
    rm -rf "$base"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

started=$(date +%s)
echo "== making a fresh Debian 12 root in $chroot_dir =="
# shellcheck disable=SC2086
mmdebstrap --quiet --variant=minbase --mode=root $aptopts bookworm "$chroot_dir" $sources
echo "== root made in $(( $(date +%s) - started )) s =="

work=/home/mirelight
mkdir -p "$chroot_dir$work"
cd "$root"
{
  git ls-files -z --cached --others --exclude-standard
  for p in $bring; do printf '%s\0' "$p"; done
} | tar --null -T - --ignore-failed-read -cf - | tar -xf - -C "$chroot_dir$work"

SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
status=0
unshare --mount --propagation private --pid --fork sh -eu -c '
  r=$1; shift; w=$1; shift
  mount -t proc proc "$r/proc"
  mount --rbind /dev "$r/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$r/tmp"
  mount -t tmpfs -o mode=1777 tmpfs "$r/dev/shm"
  exec chroot "$r" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM="${TERM:-dumb}" ${CI:+CI=$CI} SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" \
    sh -c "cd \"$w\" && exec \"\$@\"" sh "$@"
' sh "$chroot_dir" "$work" "$@" || status=$?
echo "== command ended with status $status after $(( $(date +%s) - started )) s in all =="

if [ $status -eq 0 ]; then
  for p in $take; do
    mkdir -p "$root/$(dirname "$p")"
    rm -rf "${root:?}/$p"
    cp -a "$chroot_dir$work/$p" "$root/$p"
  done
fi
exit $status
