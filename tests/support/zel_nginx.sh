#!/usr/bin/env bash
# zel_nginx.sh --root FOLDER --work FOLDER [--workers N] [--forever] [--tls CERTIFICATE KEY]
# Serves FOLDER over plain HTTP with Debian's nginx, the server patch depots are served by in
# practice: a free 127.0.0.1 port, a configuration generated under the work folder (logs, pid and
# temporary files there too, nothing of the system's configuration), sendfile on, byte ranges as
# nginx answers them. With --tls also over HTTPS on a second free port, with that certificate
# (PEM, its chain after it) and key. It runs as the calling user; run by root, the workers stay
# root too, so that they read exactly what the caller can.
# Prints one JSON line {"http": PORT, "pid": MASTER_PID} (with --tls {"http": PORT, "https": PORT,
# "pid": MASTER_PID}) once nginx accepts connections, then serves until its standard input closes
# (with --forever: until it is terminated) and stops nginx.
# The access log (work/access.log) has one line a request: method, status, body bytes sent,
# Range header ("-" for none) and the request path as sent, separated by tabs. nginx writes a
# request's line once its answer has gone out; /.zel-status (nginx's status page, not logged)
# counts the requests received, its own among them, so a reader can wait until the log has
# every one.
# Exit status 3: nginx is not installed.
set -euo pipefail
root= work= workers=2 forever=0 certificate= key=
while [ $# -gt 0 ]; do
  case $1 in
    --root) root=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --workers) workers=$2; shift 2 ;;
    --forever) forever=1; shift ;;
    --tls) certificate=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); key=$(cd "$(dirname "$3")" && pwd)/$(basename "$3"); shift 3 ;;
    *) echo "usage: zel_nginx.sh --root FOLDER --work FOLDER [--workers N] [--forever] [--tls CERTIFICATE KEY]" >&2
      exit 2 ;;
  esac
done
[ -n "$root" ] && [ -n "$work" ] || { echo "zel_nginx: --root and --work are required" >&2; exit 2; }
nginx=$(PATH=$PATH:/usr/sbin:/sbin command -v nginx || true)
if [ -z "$nginx" ]; then
  echo "zel_nginx: nginx is not installed (Debian package nginx; scripts/deps installs it)" >&2
  exit 3
fi
root=$(cd "$root" && pwd)
mkdir -p "$work/tmp"
work=$(cd "$work" && pwd)
user_line=
if [ "$(id -u)" -eq 0 ]; then user_line="user root root;"; fi

nginx_pid=
stop() {
  if [ -n "$nginx_pid" ]; then
    kill -TERM "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=
  fi
}
trap 'stop; exit 0' TERM INT
trap stop EXIT

# Debian's interpreter when there is one: a version manager's shim can take seconds to start.
python=python3
if [ -x /usr/bin/python3 ]; then python=/usr/bin/python3; fi
free_port() {
  "$python" -S -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# write_config HTTP_PORT [HTTPS_PORT]
# tcp_nopush stays off: with it (TCP_CORK around sendfile) the answers on a kept-alive connection
# often end with a short segment that waits for the client's delayed ACK, about 40 ms a request on
# loopback, and a client asking for many small ranges would measure that wait, not its own work.
write_config() {
  local tls_lines=
  if [ -n "${2:-}" ]; then
    tls_lines="listen 127.0.0.1:$2 ssl;
    ssl_certificate \"$certificate\";
    ssl_certificate_key \"$key\";"
  fi
  cat >"$work/nginx.conf" <<CONF
daemon off;
master_process on;
worker_processes $workers;
$user_line
pid "$work/nginx.pid";
error_log "$work/error.log" warn;
events { worker_connections 1024; }
http {
  log_format zel "\$request_method\t\$status\t\$body_bytes_sent\t\$http_range\t\$request_uri";
  access_log "$work/access.log" zel;
  client_body_temp_path "$work/tmp/body";
  proxy_temp_path "$work/tmp/proxy";
  fastcgi_temp_path "$work/tmp/fastcgi";
  uwsgi_temp_path "$work/tmp/uwsgi";
  scgi_temp_path "$work/tmp/scgi";
  default_type application/octet-stream;
  types { }
  sendfile on;
  tcp_nopush off;
  keepalive_requests 100000;
  server {
    listen 127.0.0.1:$1;
    $tls_lines
    root "$root";
    location / { }
    location = /.zel-status { stub_status; access_log off; }
  }
}
CONF
}

# A port free a moment ago may be taken by the time nginx binds it: then another one.
for attempt in 1 2 3 4 5; do
  port=$(free_port)
  tls_port=
  if [ -n "$certificate" ]; then tls_port=$(free_port); fi
  write_config "$port" $tls_port
  "$nginx" -p "$work" -c "$work/nginx.conf" -e "$work/error.log" </dev/null &
  nginx_pid=$!
  deadline=$((SECONDS + 30))
  while kill -0 "$nginx_pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
    if [ -s "$work/nginx.pid" ] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null &&
      { [ -z "$tls_port" ] || (exec 3<>"/dev/tcp/127.0.0.1/$tls_port") 2>/dev/null; }; then
      if [ -n "$tls_port" ]; then
        printf '{"http": %d, "https": %d, "pid": %d}\n' "$port" "$tls_port" "$nginx_pid"
      else
        printf '{"http": %d, "pid": %d}\n' "$port" "$nginx_pid"
      fi
      if [ "$forever" -eq 1 ]; then
        wait "$nginx_pid" || true
      else
        cat >/dev/null || true
      fi
      exit 0
    fi
    sleep 0.02
  done
  stop
  rm -f "$work/nginx.pid"
done
echo "zel_nginx: nginx did not start; its error log:" >&2
cat "$work/error.log" >&2 || true
exit 1
