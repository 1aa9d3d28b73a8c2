#!/usr/bin/env bash
# The app end to end in the item editor: the local web service on a free port with a fresh
# database, then `oblar --script editor`: a new user signs up, makes an item on the Creations
# screen, edits it in the editor, saves it and goes home; the pictures are written and the
# service holds the edited item and its thumbnail.
set -euo pipefail
oblar=$1
service=$2
source "$(dirname "$0")/e2e_service.sh" oblar-editor-e2e "$service"

OBLAR_API_ADDR=$addr "$oblar" --state "$work/state" --script editor --shots "$work/shots" >"$work/run.log" 2>&1 || {
  echo "the run failed"; cat "$work/run.log"; exit 1; }
for shot in hub editor edited hand collider creations; do
  [[ -s $work/shots/$shot.png ]] || { echo "no $shot picture"; cat "$work/run.log"; exit 1; }
done
user=$(sed -n 's/^signed in as //p' "$work/run.log")
item=$(sed -n 's/^edited \([a-z0-9_]*\):.*/\1/p' "$work/run.log")
[[ -n $user && -n $item ]] || { echo "no user or item"; cat "$work/run.log"; exit 1; }
status=$(curl -s -o /dev/null -w '%{http_code}' "$addr/item-files/$user/$item/thumbnail")
[[ $status == 200 ]] || { echo "no thumbnail for $user.$item ($status)"; exit 1; }
status=$(curl -s -o /dev/null -w '%{http_code}' "$addr/item-files/$user/$item")
[[ $status == 200 ]] || { echo "no file for $user.$item ($status)"; exit 1; }
echo "ok: $user.$item"
