#!/usr/bin/env bash
# The app end to end: the local web service on a free port with a fresh database, then
# `oblar --script signup` with a fresh state folder twice: the first run signs a new user up
# (title, sign-up and hub pictures) and the hub's player wears that user's avatar; the second
# starts signed in and skips the sign-up.
set -euo pipefail
oblar=$1
service=$2
source "$(dirname "$0")/e2e_service.sh" oblar-e2e "$service"

run() {
  OBLAR_API_ADDR=$addr "$oblar" --state "$work/state" --script signup --shots "$work/$1" >"$work/$1.log" 2>&1 || {
    echo "run $1 failed"; cat "$work/$1.log"; exit 1; }
}

run first
for shot in title signup hub; do
  [[ -s $work/first/$shot.png ]] || { echo "no $shot picture"; exit 1; }
done
user=$(sed -n 's/^signed in as //p' "$work/first.log")
[[ -n $user ]] || { echo "no user"; cat "$work/first.log"; exit 1; }
id=$(curl -s "$addr/users?username=$user" | python3 -c 'import json,sys; print(json.load(sys.stdin)["id"])') || {
  echo "the service does not know $user"; exit 1; }
# The hub's player wears the signed-in user's avatar, asked of the service after sign-up.
grep -q "^GET /users/$id/avatar 200" "$work/service.log" || { echo "no avatar asked for $user"; exit 1; }
credentials=$(ls "$work/state"/credentials-* 2>/dev/null | head -1)
[[ -n $credentials && $(stat -c %a "$credentials") == 600 ]] || { echo "credentials not owner-only"; exit 1; }
token=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["token"])' "$credentials")
if grep -qF "$token" "$work/first.log" "$work/service.log"; then echo "the token was printed"; exit 1; fi

run second
[[ ! -e $work/second/signup.png ]] || { echo "the second run signed up again"; exit 1; }
[[ -s $work/second/hub.png ]] || { echo "no hub picture on the second run"; exit 1; }
[[ $(sed -n 's/^signed in as //p' "$work/second.log") == "$user" ]] || { echo "the second run is not $user"; exit 1; }
echo "ok: $user"
