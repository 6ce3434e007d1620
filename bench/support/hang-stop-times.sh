#!/bin/sh
# hang-stop-times.sh SCRIPT HANG_CHILD [OPTIONS...]: how long SCRIPT (a copy
# of cmake/run-in-fresh-dir.sh) takes to stop a hung program, given OPTIONS
# (its limits, e.g. --unstarved-limit 10), for a program that blocks and one
# that spins four threads, on two cores quiet, on two cores beside four busy
# loops, and on one core. Prints one line per case, in seconds of real time.
# E.g. bench/support/hang-stop-times.sh cmake/run-in-fresh-dir.sh
#        build/tests/support/hang_child --unstarved-limit 10 --real-limit 30
script=$(realpath "$1") child=$(realpath "$2"); shift 2
dir=$(mktemp -d)
loops=""
busy() {
  for _ in 1 2 3 4; do
    taskset -c 0,1 sh -c 'while :; do :; done' &
    loops="$loops $!"
  done
}
calm() {
  for p in $loops; do kill "$p"; done
  loops=""
}
trap 'calm; rm -rf "$dir"' EXIT
one() { # CORES LABEL CHILD-ARGS...
  cores=$1 label=$2; shift 2
  from=$(date +%s%N)
  taskset -c "$cores" "$script" "$dir/wd" "$@" 2>"$dir/err" >/dev/null
  rc=$?
  to=$(date +%s%N)
  printf '%-28s %-8s %6.1f s  (exit %s) %s\n' "$label" "$mode" "$(echo "($to - $from) / 1000000000" | bc -l)" \
    "$rc" "$(grep -o 'run-in-fresh-dir.sh: .*' "$dir/err" | head -n1)"
}
for mode in "block" "spin 4"; do
  one 0,1 "two cores" "$@" "$child" $mode
  busy
  one 0,1 "two cores, four busy loops" "$@" "$child" $mode
  calm
  one 0 "one core" "$@" "$child" $mode
done
