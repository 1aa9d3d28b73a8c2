# Sourced by the app's end-to-end scripts: a work folder removed on exit, and the local web
# service on a free port with a fresh database there; sets `work` and `addr`.
# $1: a name for the work folder; $2: the service executable.
work=$(mktemp -d "${TMPDIR:-/tmp}/$1-XXXXXX")
pid=
cleanup() {
  if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$2" --db "$work/db" --port 0 >"$work/service.log" 2>&1 &
pid=$!
for _ in $(seq 100); do
  grep -q "listening on" "$work/service.log" && break
  sleep 0.1
done
addr=$(sed -n 's/.*listening on \(http:[^ ]*\).*/\1/p' "$work/service.log" | head -1)
[[ -n $addr ]] || { echo "the service did not start"; cat "$work/service.log"; exit 1; }
