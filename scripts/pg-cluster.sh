#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests and benchmarks.
#
#   eval "$(bash scripts/pg-cluster.sh start)"   # prints export lines, see below
#   ...
#   bash scripts/pg-cluster.sh stop "$QZT_PG_CLUSTER_DIR"
#
# start: initdb into a new temporary folder, a server on a free port of
# 127.0.0.1 (and a Unix socket in the same folder), the database "qzt", the
# role qzt_owner that owns it and writes the demo data, and the role
# qzt_reader that may only SELECT what qzt_owner creates. Prints
#   export QZT_PG_CLUSTER_DIR=...       the folder to hand to stop
#   export QZT_TEST_PG_URI=...          connection URI of the owner
#   export QZT_TEST_PG_READONLY_URI=... connection URI of the read-only role
# Everything else goes to standard error.
# stop DIR: stops the server (fast shutdown) and removes the folder.
#
# The server refuses to run as root, so when run by root every PostgreSQL
# program runs as the user postgres. Authentication is "trust" for loopback
# connections only: the cluster lives for one test run.
set -euo pipefail

bindir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
[ -x "$bindir/initdb" ] || { echo "pg-cluster: PostgreSQL server programs not found (install postgresql)" >&2; exit 1; }

as_server_user() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

start() {
  local dir port started=""
  # Under /tmp whatever TMPDIR says: the server's user must reach the folder.
  dir="$(mktemp -d /tmp/qzt-pg.XXXXXX)"
  chmod 755 "$dir"
  mkdir "$dir/data" "$dir/socket"
  if [ "$(id -u)" -eq 0 ]; then chown -R postgres: "$dir"; fi
  as_server_user "$bindir/initdb" -D "$dir/data" -E UTF8 --locale=C -U postgres \
    --auth-local=trust --auth-host=trust >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; rm -rf "$dir"; exit 1; }
  # A port picked at random can be taken meanwhile: try a few.
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    port=$((20000 + RANDOM % 40000))
    if as_server_user "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start \
         -o "-p $port -k $dir/socket -c listen_addresses=127.0.0.1 -c max_connections=300 -c fsync=off \
             -c synchronous_commit=off -c full_page_writes=off" >/dev/null 2>&1; then
      started=1
      break
    fi
  done
  if [ -z "$started" ]; then
    echo "pg-cluster: the server did not start; its log:" >&2
    tail -n 20 "$dir/server.log" >&2 || true
    rm -rf "$dir"
    exit 1
  fi
  as_server_user "$bindir/psql" -q -v ON_ERROR_STOP=1 -h "$dir/socket" -p "$port" -U postgres -d postgres >&2 <<'SQL'
CREATE ROLE qzt_owner LOGIN;
CREATE ROLE qzt_reader LOGIN;
-- The tests cut the server's connections to check that they are opened anew.
GRANT pg_signal_backend TO qzt_owner;
CREATE DATABASE qzt OWNER qzt_owner ENCODING 'UTF8' TEMPLATE template0;
\connect qzt
ALTER SCHEMA public OWNER TO qzt_owner;
REVOKE ALL ON SCHEMA public FROM PUBLIC;
REVOKE TEMPORARY ON DATABASE qzt FROM PUBLIC;
GRANT USAGE ON SCHEMA public TO qzt_reader;
-- Whatever the owner creates later (tables, and schemas of test runs) the reader may read, nothing more.
ALTER DEFAULT PRIVILEGES FOR ROLE qzt_owner GRANT SELECT ON TABLES TO qzt_reader;
ALTER DEFAULT PRIVILEGES FOR ROLE qzt_owner GRANT USAGE ON SCHEMAS TO qzt_reader;
ALTER ROLE qzt_reader SET default_transaction_read_only = on;
SQL
  echo "export QZT_PG_CLUSTER_DIR='$dir'"
  echo "export QZT_TEST_PG_URI='postgresql://qzt_owner@127.0.0.1:$port/qzt'"
  echo "export QZT_TEST_PG_READONLY_URI='postgresql://qzt_reader@127.0.0.1:$port/qzt'"
}

stop() {
  local dir="${1:-}"
  [ -n "$dir" ] && [ -d "$dir/data" ] || { echo "pg-cluster: no cluster folder given" >&2; exit 1; }
  as_server_user "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}

case "${1:-}" in
  start) start ;;
  stop) stop "${2:-}" ;;
  *) echo "usage: $0 start | stop DIR" >&2; exit 2 ;;
esac
