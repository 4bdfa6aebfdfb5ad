#!/usr/bin/env bash
# A first start of the program in an empty program folder (the program and the shipped
# Korvath.ini only): it creates Korvath.db and shows the main window "Korvath" with the
# setup window of a new database "设置向导" over it, and no other window (no question, no
# error, no login). Needs an X server: xvfb-run.
set -u
exe=$1
ini=$2
if ! command -v xvfb-run >/dev/null || ! command -v xwininfo >/dev/null; then
  echo "xvfb-run or xwininfo missing: skipped"
  exit 77
fi
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
cp "$exe" "$d/korvath"
cp "$ini" "$d/Korvath.ini"
cd "$d" || exit 1
windows=$(QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  ./korvath >korvath.log 2>&1 &
  pid=$!
  list() {
    for w in $(xwininfo -root -children | grep -o "^ *0x[0-9a-f]*"); do
      info=$(xwininfo -id "$w")
      if grep -q "IsViewable" <<<"$info"; then sed -n "s/^xwininfo: Window id: 0x[0-9a-f]* //p" <<<"$info"; fi
    done
  }
  for _ in $(seq 1 120); do
    sleep 0.5
    if list | grep -qx "\"设置向导\""; then break; fi
    kill -0 $pid 2>/dev/null || break
  done
  sleep 1
  list
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
')
echo "windows shown: ${windows:-none}"
[ -s Korvath.db ] || { echo "Korvath.db was not created"; cat korvath.log 2>/dev/null; exit 1; }
if [ "$(sort <<<"$windows")" != "$(printf '"Korvath"\n"设置向导"' | sort)" ]; then
  echo "expected the main window \"Korvath\" and the setup window \"设置向导\" alone"
  cat korvath.log 2>/dev/null
  exit 1
fi
if command -v sqlite3 >/dev/null; then
  n=$(sqlite3 Korvath.db "select count(*) from sqlite_master where type='table' and name not like 'sqlite_%'")
  admin=$(sqlite3 Korvath.db "select OperatorId || ':' || ifnull(Password,'') from PV_Operator where OperatorName='Admin'")
  echo "tables: $n, Admin: $admin"
  # the catalogue's 31 tables and the operation journal's two
  [ "$n" = 33 ] && [ "$admin" = "1:" ] || exit 1
fi
echo "first start: ok"
