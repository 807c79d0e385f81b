#!/usr/bin/env bash
# Usage: bench/program_memory.sh [PROGRAM [ARGS...]]
# Starts the program (default build/normal/zarvo_voice, with the main window
# shown unless ARGS say --hidden) in a private desktop,
# waits until its three windows have loaded their pages and the memory has
# settled, and prints the private memory of the program and of every process
# it started (the WebKit web and network processes) against the goal.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/program_processes.sh"
program="${1:-$root/build/normal/zarvo_voice}"
(($# > 0)) && shift
default_goal_mib=150
for argument in "$@"; do [[ "$argument" == --hidden ]] && default_goal_mib=120; done
goal_mib="${ZARVO_MEMORY_GOAL_MIB:-$default_goal_mib}"
[[ -x "$program" ]] || { echo "program_memory: $program is not built (scripts/build normal)" >&2; exit 1; }

if [[ -z "${ZARVO_MEMORY_INSIDE:-}" ]]; then
  ZARVO_MEMORY_INSIDE=1 exec "$root/scripts/services/with-webview" "$0" "$program" "$@"
fi

# The private memory of one process in KiB: every Private_* line of its rollup.
private_kib() {
  awk '/^Private_(Clean|Dirty|Hugetlb):/ { sum += $2 } END { print sum + 0 }' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0
}
measure() { # prints "total_kib" and, on stderr, one line per process
  local pid total=0 kib
  for pid in $(process_tree "$1"); do
    kib="$(private_kib "$pid")"
    total=$((total + kib))
    printf '  %-24s %8d KiB\n' "$(process_name "$pid")" "$kib" >&2
  done
  echo "$total"
}

"$program" "$@" >"$HOME/program.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true' EXIT

# Settled: the same figure (within 1 MiB) on three readings a second apart,
# no sooner than five seconds after the start.
sleep 5
last=0 steady=0
for _ in $(seq 60); do
  kill -0 "$pid" 2>/dev/null || { echo "program_memory: the program ended early; its output:" >&2; cat "$HOME/program.log" >&2; exit 1; }
  now="$(measure "$pid" 2>/dev/null)"
  if ((now - last < 1024 && last - now < 1024)); then steady=$((steady + 1)); else steady=0; fi
  last="$now"
  ((steady >= 3)) && break
  sleep 1
done
echo "Private memory of the program and its processes:"
total="$(measure "$pid")"
printf 'program_memory: %d MiB (goal: at most %d MiB)\n' $((total / 1024)) "$goal_mib"
