# shellcheck shell=sh
# Sourced by the scripts that run something in a place of their own:
#
#   . scripts/lib/throwaway.sh
#   throwaway NAME [STOP]        $tmp: a private folder for this run
#   throwaway_home               HOME and the XDG folders inside $tmp
#   throwaway_wine NAME          WINEPREFIX: a Wine prefix made for this run
#   throwaway_wait FILE WHAT LOG TRIES
#                                waits for the server $throwaway_pid

# Makes a private folder, mirelight-NAME.XXXXXX under TMPDIR (or /tmp), as
# $tmp, and removes it when the script exits or is interrupted (status 130).
# Before that it ends the process throwaway_pid, when the script has set it
# to a server it started, and calls the shell function STOP, when one is
# named, to end anything else the script started.
throwaway() {
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/mirelight-$1.XXXXXX")
  throwaway_stop=${2:-}
  throwaway_pid=""
  trap throwaway_remove EXIT
  trap 'exit 130' INT TERM
}

throwaway_remove() {
  if [ -n "$throwaway_pid" ]; then
    kill "$throwaway_pid" 2>/dev/null || true
    wait "$throwaway_pid" 2>/dev/null || true
  fi
  if [ -n "$throwaway_stop" ]; then
    "$throwaway_stop"
  fi
  rm -rf "$tmp"
}

# Waits until the server throwaway_pid has written FILE, polling TRIES times
# at most, every 0.05 s. When the server ends first or the tries run out,
# says that WHAT did not start, shows the server's LOG and exits with 1.
throwaway_wait() {
  tries=0
  while [ ! -s "$1" ]; do
    tries=$((tries + 1))
    if [ $tries -gt "$4" ] || ! kill -0 "$throwaway_pid" 2>/dev/null; then
      echo "$0: $2 did not start" >&2
      cat "$3" >&2
      exit 1
    fi
    sleep 0.05
  done
}

# Gives what the script starts from now on a throwaway HOME with its own XDG
# folders, all inside $tmp, and none of the caller's desktop scale, window
# decoration setting or session bus.
throwaway_home() {
  mkdir -p "$tmp/home" "$tmp/config" "$tmp/cache" "$tmp/data" "$tmp/state" "$tmp/runtime"
  chmod 700 "$tmp/runtime"
  export HOME="$tmp/home"
  export XDG_CONFIG_HOME="$tmp/config"
  export XDG_CACHE_HOME="$tmp/cache"
  export XDG_DATA_HOME="$tmp/data"
  export XDG_STATE_HOME="$tmp/state"
  export XDG_RUNTIME_DIR="$tmp/runtime"
  unset GDK_SCALE GDK_DPI_SCALE GTK_CSD DBUS_SESSION_BUS_ADDRESS
}

# Makes $tmp (as throwaway NAME does) with a Wine prefix in $tmp/wine
# ($root/scripts/lib/wine-prefix.sh, $root being the checkout), which becomes
# WINEPREFIX, Wine's debugging output off. The prefix's Wine server is
# stopped before $tmp is removed.
# shellcheck disable=SC2154 # root is the sourcing script's
throwaway_wine() {
  throwaway "$1" throwaway_wine_stop
  WINEPREFIX="$tmp/wine"
  export WINEPREFIX WINEDEBUG=-all
  "$root/scripts/lib/wine-prefix.sh" "$WINEPREFIX"
}

throwaway_wine_stop() {
  wineserver -k 2>/dev/null || true
}
