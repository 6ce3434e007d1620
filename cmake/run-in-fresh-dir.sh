#!/bin/sh
# run-in-fresh-dir.sh DIR [--unstarved-limit SECONDS] [--real-limit SECONDS]
#                     COMMAND...: empties DIR, enters it and runs COMMAND.
#
# A limit stops COMMAND and every process it started (SIGABRT, then SIGKILL;
# a test's log ends in the function it was in) with a message that names the
# program, so that a hung test fails the run soon and says which one hung.
#
# --real-limit counts real time: the bound that keeps a whole run of the
# suite within its budget however crowded the machine.
#
# --unstarved-limit counts the time the program could run: real time minus
# the time it was held back by other processes, so that it stops a program
# that hangs or loops after the same time on a quiet machine as on a crowded
# one. Once a second the script reads, for each thread of the program and of
# its descendants, the kernel's run time and run delay (schedstat). An
# interval counts as held for the longest delay any one thread had in it
# (threads held back at the same moment are one pause), but never for more
# than other processes can have taken of the processors the program may use
# (its affinity mask): the interval minus the program's own run time spread
# over those processors. So threads of the program that wait for each other
# (more runnable threads than processors) do not stretch the limit, and a
# program that hangs blocked has no delay at all. Threads that start and end
# between two readings are not seen; the real limit bounds what that skews.
dir=$1; shift
limit=0 real=0
while :; do
  case $1 in
    --unstarved-limit) limit=$2; shift 2 ;;
    --real-limit) real=$2; shift 2 ;;
    *) break ;;
  esac
done
# The program's name for the messages (under xvfb-run: the last argument).
name=$1
[ "${1##*/}" = xvfb-run ] && for a in "$@"; do name=$a; done
name=${name##*/}
# Writable by its owner alone whatever the umask: a program refuses to start
# in a folder others can write.
rm -rf "$dir" && mkdir -p "$dir" && chmod go-w "$dir" && cd "$dir" || exit 1
[ -r /proc/self/schedstat ] || limit=0
if [ "$limit" -le 0 ] && [ "$real" -le 0 ]; then
  exec "$@"
fi

"$@" &
pid=$!
trap 'kill -TERM $pid 2>/dev/null' TERM INT HUP
# nproc counts the processors of the affinity mask (unless told otherwise).
cores=$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)
last=$(mktemp) now=$(mktemp)
# The process and its descendants.
tree() {
  all=$1 next=$1
  while [ -n "$next" ]; do
    kids=""
    for p in $next; do
      kids="$kids $(cat /proc/"$p"/task/*/children 2>/dev/null)"
    done
    next=$(echo $kids)
    all="$all $next"
  done
  echo $all
}
# Run time and run delay (ns) of every thread of the tree.
threads() {
  for p in $(tree "$1"); do
    for f in /proc/"$p"/task/*/schedstat; do
      [ -r "$f" ] && { read -r r w _ < "$f" && echo "$f $r $w"; } 2>/dev/null
    done
  done
}
# Whether any of the processes given still runs (one that ended stays a
# zombie until waited for).
running() {
  for p in "$@"; do
    { read -r stat < /proc/"$p"/stat; } 2>/dev/null || continue
    # The state follows the name in brackets, which may hold spaces.
    stat=${stat##*) }
    [ "${stat%% *}" != Z ] && return 0
  done
  return 1
}
threads $pid > "$last"
held=0 start=$(date +%s%N) before=$start
while running $pid; do
  for _ in 1 2 3 4 5; do
    sleep 0.2
    running $pid || break
  done
  threads $pid > "$now"
  at=$(date +%s%N)
  held=$(awk -v held="$held" -v span=$((at - before)) -v cores="$cores" '
    NR == FNR { ran[$1] = $2; waited[$1] = $3; next }
    { d = $3 - waited[$1]; if (d > most) most = d; own += $2 - ran[$1] }
    END {
      others = span - own / cores
      if (most > others) most = others
      if (most < 0) most = 0
      printf "%.0f\n", held + most
    }' "$last" "$now")
  mv "$now" "$last"
  before=$at
  secs=$(( (at - start) / 1000000000 ))
  could=$(( (at - start - held) / 1000000000 ))
  why=""
  if [ "$real" -gt 0 ] && [ "$secs" -ge "$real" ]; then
    why="${real} s real"
  elif [ "$limit" -gt 0 ] && [ "$could" -ge "$limit" ]; then
    why="${limit} s in which it could run"
  fi
  if [ -n "$why" ]; then
    echo "run-in-fresh-dir.sh: $name did not end: stopped after $why (${secs} s real, ${could} s in which it could run)" >&2
    victims=$(tree $pid)
    kill -ABRT $victims 2>/dev/null
    for _ in $(seq 50); do
      sleep 0.2
      running $victims || break
    done
    kill -KILL $victims 2>/dev/null
    break
  fi
done
wait $pid
rc=$?
rm -f "$last" "$now"
exit $rc
