#!/usr/bin/env bash
# A private Firebird server for the tests, on 127.0.0.1 only: its own root
# folder (firebird.conf, security database, lock folder) under BASE, nothing
# of the system's installation changed. Works as root and as an ordinary user.
#
#   fb-test-server.sh start BASE   starts it on the first free port from
#                                  $FB_PORT (by default one of 3051-3450
#                                  chosen by BASE) and writes BASE/host
#                                  ("127.0.0.1/PORT"), BASE/password and BASE/data/
#   fb-test-server.sh stop BASE    stops it
#   fb-test-server.sh kill BASE    kills it at once (SIGKILL), as a crash does
#   fb-test-server.sh restart BASE starts it again after a kill, on the same
#                                  port with the same users and databases
#
# The server stops by itself after $FB_LIFETIME seconds (1800) in any case.
set -euo pipefail

action=${1:-}
base=${2:-}
if [ -z "$action" ] || [ -z "$base" ]; then
  echo "usage: $0 start|stop BASE" >&2
  exit 2
fi
lib=/usr/lib/x86_64-linux-gnu/firebird/3.0
server=/usr/sbin/firebird

stop_server() {
  [ -f "$base/server.pid" ] || return 0
  local pid
  pid=$(cat "$base/server.pid")
  rm -f "$base/server.pid"
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

run_server() {
  export FIREBIRD="$base/root" FIREBIRD_LOCK="$base/lock"
  setsid timeout --kill-after=10 "${FB_LIFETIME:-1800}" "$server" </dev/null >>"$base/server.out" 2>&1 &
  echo $! >"$base/server.pid"
}

case "$action" in
kill)
  [ -f "$base/server.pid" ] || exit 1
  pid=$(cat "$base/server.pid")
  # The server runs under timeout, in a process group of its own: it goes
  # first (by its PID, the child of ours), then timeout.
  children=$(ps -o pid= --ppid "$pid" || true)
  for child in $children; do
    kill -KILL "$child" 2>/dev/null || true
  done
  kill -KILL "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  port=$(cut -d/ -f2 "$base/host")
  for _ in $(seq 1 100); do
    port_in_use "$port" || exit 0
    sleep 0.1
  done
  echo "the server still answers on $port" >&2
  exit 1
  ;;
restart)
  port=$(cut -d/ -f2 "$base/host")
  run_server
  for _ in $(seq 1 100); do
    port_in_use "$port" && break
    sleep 0.1
  done
  if echo "SELECT 1 FROM RDB\$DATABASE;" |
    isql-fb -q -user SYSDBA -password "$(cat "$base/password")" "127.0.0.1/$port:$base/data/probe.fdb" >>"$base/isql.out" 2>&1; then
    echo "firebird test server restarted on 127.0.0.1:$port (pid $(cat "$base/server.pid"))"
    exit 0
  fi
  echo "the Firebird test server could not be restarted" >&2
  exit 1
  ;;
start)
  stop_server
  rm -rf "$base"
  mkdir -p "$base/root" "$base/lock" "$base/data"
  for f in plugins intl firebird.msg plugins.conf UDF lib; do
    ln -s "$lib/$f" "$base/root/$f"
  done
  : >"$base/root/databases.conf"
  write_conf() {
    cat >"$base/root/firebird.conf" <<CONF
RemoteServicePort = $1
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $base/security3.fdb
ServerMode = Super
UdfAccess = None
CONF
  }
  # Written before anything runs, so that nothing ever reaches the system's
  # own security database.
  write_conf 0
  password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)
  export FIREBIRD="$base/root" FIREBIRD_LOCK="$base/lock"
  # The security database is an empty database in which the Srp plugin
  # creates its table with the first user (embedded access, no login needed).
  # The probe database proves, over TCP, that the server answering on the
  # port is this one.
  isql-fb -q -user SYSDBA >"$base/isql.out" 2>&1 <<SQL
CREATE DATABASE '$base/security3.fdb';
CREATE USER SYSDBA PASSWORD '$password' USING PLUGIN Srp;
COMMIT;
CREATE DATABASE '$base/data/probe.fdb';
COMMIT;
SQL
  # Builds of different folders start from different ports.
  port=${FB_PORT:-$((3051 + $(printf '%s' "$base" | cksum | cut -d' ' -f1) % 400))}
  for attempt in 1 2 3 4 5; do
    while port_in_use "$port"; do
      port=$((port + 1))
    done
    write_conf "$port"
    setsid timeout --kill-after=10 "${FB_LIFETIME:-1800}" "$server" </dev/null >"$base/server.out" 2>&1 &
    echo $! >"$base/server.pid"
    for _ in $(seq 1 100); do
      port_in_use "$port" && break
      sleep 0.1
    done
    if echo "SELECT 1 FROM RDB\$DATABASE;" |
      isql-fb -q -user SYSDBA -password "$password" "127.0.0.1/$port:$base/data/probe.fdb" >>"$base/isql.out" 2>&1; then
      echo "127.0.0.1/$port" >"$base/host"
      echo "$password" >"$base/password"
      echo "firebird test server on 127.0.0.1:$port (pid $(cat "$base/server.pid"), attempt $attempt)"
      exit 0
    fi
    # Another server took the port first: try the next one.
    stop_server
    port=$((port + 1))
  done
  echo "the Firebird test server could not be started" >&2
  cat "$base/server.out" "$base/isql.out" >&2 || true
  exit 1
  ;;
stop)
  stop_server
  rm -f "$base/host"
  echo "firebird test server stopped"
  ;;
*)
  echo "usage: $0 start|stop BASE" >&2
  exit 2
  ;;
esac
