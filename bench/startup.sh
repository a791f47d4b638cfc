#!/bin/sh
# Start-up of the program on catalogues of 1 000, 10 000 and 50 000 entries (and an empty one):
# the time from the process start to the filled catalogue window waiting for the user, and the
# peak memory, beside a bare read of the same file by the engine. Run by make bench.
#
#   bench/startup.sh BUILD_FOLDER [RUNS]
#
# The catalogues are made once (reelcab import of a generated comma-separated file, the example
# catalogue's entries under new titles) in BUILD_FOLDER/startup-catalogues/. Each figure is the
# median of RUNS runs (default 5). The windows run on Qt's offscreen platform unless
# QT_QPA_PLATFORM says otherwise (DISPLAY of an Xvfb, say). Ends with the goals at 50 000:
# start-up under three times the bare read plus the start on the empty catalogue, and peak memory
# under 60 MiB above the empty start.
set -eu
build=$(cd "$1" && pwd)
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
bench="$build/bench/startup/reel_startup_bench"
reelcab="$build/tools/reelcab/reelcab"
folder="$build/startup-catalogues"
mkdir -p "$folder"

for n in 0 1000 10000 50000; do
  [ -f "$folder/B$n.FLM" ] && continue
  python3 - "$here/../data/example.csv" "$folder/B$n.csv" "$n" <<'PY'
import csv, sys
source, target, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
with open(source, newline="", encoding="cp1252") as f:
    rows = list(csv.reader(f))
blank, films = rows[0], rows[1:]
with open(target, "w", newline="", encoding="cp1252") as f:
    out = csv.writer(f, quoting=csv.QUOTE_MINIMAL)
    out.writerow(blank)
    for k in range(n):
        row = list(films[k % len(films)])
        row[0] = ("%s %05d" % (row[0], k))[:50]
        out.writerow(row)
PY
  "$reelcab" import "$folder/B$n.csv" "$folder/B$n.FLM" >/dev/null
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" HOME="$work"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

# median of the field $2 (ms or peak_kib) over RUNS runs of: reel_startup_bench $1 FILE
median() {
  mode=$1 field=$2 file=$3
  i=0
  while [ $i -lt "$runs" ]; do
    REEL_BENCH_START_NS=$(date +%s%N) "$bench" "$mode" "$file" 2>/dev/null |
      tr ' ' '\n' | sed -n "s/^$field=//p"
    i=$((i + 1))
  done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# One start first, so the libraries are in the page cache for every figure alike.
"$bench" window "$folder/B0.FLM" >/dev/null 2>&1 || true

printf '%-8s %8s %12s %12s %14s %14s\n' entries shown start_ms read_ms start_peak_MiB read_peak_MiB
for n in 0 1000 10000 50000; do
  file="$folder/B$n.FLM"
  shown=$(QT_QPA_PLATFORM="$QT_QPA_PLATFORM" "$bench" window "$file" 2>/dev/null |
    tr ' ' '\n' | sed -n 's/^entries=//p')
  s=$(median window ms "$file")
  sm=$(median window peak_kib "$file")
  r=$(median read ms "$file")
  rm_=$(median read peak_kib "$file")
  printf '%-8s %8s %12s %12s %14.1f %14.1f\n' "$n" "$shown" "$s" "$r" "$(echo "$sm / 1024" | bc -l)" \
    "$(echo "$rm_ / 1024" | bc -l)"
  eval "start_$n=$s peak_$n=$sm read_$n=$r"
done

awk -v s="$start_50000" -v r="$read_50000" -v e="$start_0" -v p="$peak_50000" -v pe="$peak_0" 'BEGIN {
  limit = 3 * r + e
  printf "goal at 50000: start %.1f ms < 3 x read %.1f ms + empty start %.1f ms = %.1f ms: %s\n",
         s, r, e, limit, (s < limit ? "met" : "MISSED")
  printf "goal at 50000: peak %.1f MiB - empty start %.1f MiB = %.1f MiB < 60 MiB: %s\n",
         p / 1024, pe / 1024, (p - pe) / 1024, ((p - pe) / 1024 < 60 ? "met" : "MISSED")
}'
