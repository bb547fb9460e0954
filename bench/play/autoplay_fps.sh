#!/bin/sh
# Frames per second of a headless classic game with the built-in player on, as the harness
# runs it (start-up included, so use many frames):  autoplay_fps.sh path/to/mossbell [frames]
set -eu
exe=${1:?usage: autoplay_fps.sh path/to/mossbell [frames]}
frames=${2:-200000}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
start=$(date +%s.%N)
summary=$("$exe" --headless --scene game --autoplay --frames "$frames" --data-dir "$data" 2>/dev/null | tail -n 1)
end=$(date +%s.%N)
echo "$summary"
echo "$frames $start $end" | awk '{ printf "%d frames in %.2f s: %.0f frames/s\n", $1, $3 - $2, $1 / ($3 - $2) }'
