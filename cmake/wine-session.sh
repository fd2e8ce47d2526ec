#!/bin/sh
# Starts or stops the Wine server the Windows tests share:
#   wine-session.sh start|stop WINE WINESERVER
# WINEPREFIX and the rest of Wine's environment come from the caller. The
# server stays up 30 seconds after its last program ends, so an interrupted
# run leaves nothing behind for long; its output and that of Wine's start-up
# programs go nowhere, so no test waits for them to close.
set -e
case "$1" in
  start)
    "$3" -p30 </dev/null >/dev/null 2>&1
    "$2" cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  stop)
    "$3" -k </dev/null >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: $0 start|stop WINE WINESERVER" >&2
    exit 2
    ;;
esac
