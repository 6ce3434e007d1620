#!/bin/sh
# run-in-fresh-dir.sh DIR COMMAND...: empties DIR, enters it and runs COMMAND.
dir=$1; shift
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" && exec "$@"
