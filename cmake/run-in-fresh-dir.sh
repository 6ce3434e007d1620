#!/bin/sh
# run-in-fresh-dir.sh DIR [--unstarved-limit SECONDS] COMMAND...: empties DIR,
# enters it and runs COMMAND.
#
# With a limit, COMMAND is stopped (SIGABRT, then SIGKILL; its log ends in the
# function it was in) once it has had that many seconds in which it could
# run: real time minus the time some thread of it (or of its children) stood
# ready to run without a processor. A crowded machine makes a test take
# longer in real time, not in this time, so it stops a test that hangs or
# loops after the same time on any machine, and never one that is merely
# held back. CTest's own timeout stays as the overall bound in real time.
dir=$1; shift
limit=0
if [ "$1" = "--unstarved-limit" ]; then
  limit=$2; shift 2
fi
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
if [ "$limit" -le 0 ] || [ ! -r /proc/self/schedstat ]; then
  exec "$@"
fi

"$@" &
pid=$!
trap 'kill -TERM $pid 2>/dev/null' TERM INT HUP
last=$(mktemp) now=$(mktemp)
# Run delay (ns) of every thread of the process and its descendants.
delays() {
  tree=$1 next=$1
  while [ -n "$next" ]; do
    kids=""
    for p in $next; do
      kids="$kids $(cat /proc/"$p"/task/*/children 2>/dev/null)"
    done
    next=$(echo $kids)
    tree="$tree $next"
  done
  for p in $tree; do
    for f in /proc/"$p"/task/*/schedstat; do
      [ -r "$f" ] && { read -r _ w _ < "$f" && echo "$f $w"; } 2>/dev/null
    done
  done
}
delays $pid > "$last"
held=0 start=$(date +%s%N) before=$start
while kill -0 $pid 2>/dev/null; do
  for _ in 1 2 3 4 5; do
    sleep 0.2
    kill -0 $pid 2>/dev/null || break
  done
  delays $pid > "$now"
  at=$(date +%s%N)
  # The interval's pause is the longest any one thread waited in it.
  held=$(awk -v held="$held" -v span=$((at - before)) '
    NR == FNR { was[$1] = $2; next }
    { d = $2 - ($1 in was ? was[$1] : 0); if (d > most) most = d }
    END { if (most > span) most = span; printf "%.0f\n", held + most }' "$last" "$now")
  mv "$now" "$last"
  before=$at
  if [ $(( (at - start - held) / 1000000000 )) -ge "$limit" ]; then
    echo "run-in-fresh-dir.sh: stopped after ${limit} s in which it could run ($(( (at - start) / 1000000000 )) s real)" >&2
    kill -ABRT $pid 2>/dev/null
    for _ in $(seq 50); do
      sleep 0.2
      kill -0 $pid 2>/dev/null || break
    done
    kill -KILL $pid 2>/dev/null
    break
  fi
done
wait $pid
rc=$?
rm -f "$last" "$now"
exit $rc
