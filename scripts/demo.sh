#!/usr/bin/env bash
# Installs, builds, creates the demo database and starts the demo:
# the cloud server on 127.0.0.1:8080, then the client's main window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install.sh
QZT_TARGETS="qzt-cloud-server QZT_XML" bash scripts/build.sh build
db="build/demo.sqlite"
rm -f "$db"
build/bin/qzt-cloud-server --make-demo-db "$db"
if [ -x build/bin/QZT_XML ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  build/bin/qzt-cloud-server --db "$db" --bind 127.0.0.1 --port 8080 &
  server=$!
  trap 'kill $server 2>/dev/null || true' EXIT
  sleep 0.5
  build/bin/QZT_XML
else
  echo "Serving the demo database on http://127.0.0.1:8080 (Ctrl+C stops it). Try:"
  echo "  curl 'http://127.0.0.1:8080/datasnap/rest/TServerMethods1/SelectCloud/SELECT%20*%20FROM%20M00/'"
  exec build/bin/qzt-cloud-server --db "$db" --bind 127.0.0.1 --port 8080
fi
