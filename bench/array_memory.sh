#!/bin/sh
# Peak resident memory of a script that makes an array of 10 million Booleans, with our engine
# (bench/pasrun) and with Lua 5.4. Example:
#   bench/array_memory.sh build/bench/pasrun
pasrun=${1:-build/bench/pasrun}
dir=$(dirname "$0")/memory
/usr/bin/time -f "ours: %M KB peak, %e s" "$pasrun" "$dir/booleans.pas"
/usr/bin/time -f "lua:  %M KB peak, %e s" lua5.4 "$dir/booleans.lua"
