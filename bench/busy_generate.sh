#!/bin/sh
# Runs a command while eight other threads keep the processors busy: the lattice build's figures on
# a desktop that is doing something else. Example:
#   bench/busy_generate.sh build/bench/lattice_bench mushroom.cxt --generate-only
# BUSY=N changes the number of busy threads.
busy=${BUSY:-8}
pids=
i=0
while [ "$i" -lt "$busy" ]; do
  sh -c 'while :; do :; done' &
  pids="$pids $!"
  i=$((i + 1))
done
trap 'kill $pids 2>/dev/null' EXIT INT TERM
"$@"
