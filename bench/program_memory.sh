#!/usr/bin/env bash
# Usage: bench/program_memory.sh [PROGRAM [ARGS...]]
# Starts the program (default build/normal/zarvo_voice, with the main window
# shown unless ARGS say --hidden) in a private desktop,
# waits until its windows have loaded their pages (a hidden main window
# loads none) and the memory has settled, and prints the private memory of the program and of every process
# it started (the WebKit web and network processes) against the goal, with
# each process's clean and dirty share and the PSS beside it.
# ZARVO_MEMORY_MAPPINGS=N also lists each process's N largest mappings.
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

# One process's rollup in KiB: "private clean dirty pss", the private memory
# being every Private_* line. Clean pages of a shared library count as
# private while no other process maps them, so the figure rises when no
# other WebKit program runs; the proportional share (PSS) splits every page
# among the processes that map it.
rollup_kib() {
  awk '/^Private_(Clean|Dirty|Hugetlb):/ { private += $2 }
       /^Private_Clean:/ { clean += $2 }
       /^Private_Dirty:/ { dirty += $2 }
       /^Pss:/ { pss += $2 }
       END { print private + 0, clean + 0, dirty + 0, pss + 0 }' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0 0 0 0
}
# The largest private mappings of one process (file, [heap], [anon], ...).
largest_mappings() { # pid count
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = NF >= 6 ? $6 : "[anon]"; next }
       /^Private_Clean:/ { clean[name] += $2 }
       /^Private_Dirty:/ { dirty[name] += $2 }
       END { for (n in clean) if (clean[n] + dirty[n] > 0) printf "%d %d %d %s\n", clean[n] + dirty[n], clean[n], dirty[n], n }' \
    "/proc/$1/smaps" 2>/dev/null | sort -rn | head -n "$2" |
    while read -r total clean dirty name; do
      printf '      %8d KiB (clean %d, dirty %d) %s\n' "$total" "$clean" "$dirty" "$name"
    done
}
measure() { # prints "private_kib pss_kib" and, on stderr, one line per process
  local pid total=0 pss_total=0 private clean dirty pss
  for pid in $(process_tree "$1"); do
    read -r private clean dirty pss <<<"$(rollup_kib "$pid")"
    total=$((total + private))
    pss_total=$((pss_total + pss))
    printf '  %-24s %8d KiB (clean %d, dirty %d; PSS %d)\n' "$(process_name "$pid")" "$private" "$clean" "$dirty" "$pss" >&2
    ((${ZARVO_MEMORY_MAPPINGS:-0} > 0)) && largest_mappings "$pid" "$ZARVO_MEMORY_MAPPINGS" >&2
  done
  echo "$total $pss_total"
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
  read -r now _ <<<"$(measure "$pid" 2>/dev/null)"
  if ((now - last < 1024 && last - now < 1024)); then steady=$((steady + 1)); else steady=0; fi
  last="$now"
  ((steady >= 3)) && break
  sleep 1
done
echo "Private memory of the program and its processes:"
read -r total pss_total <<<"$(measure "$pid")"
printf 'proportional share (PSS) of the same processes: %d MiB\n' $((pss_total / 1024))
# Pages of the engine's libraries that another WebKit program maps count
# as shared, not private: the figure is only comparable on a quiet machine.
ours="$(process_tree "$pid" | tr '\n' ' ')"
others=0
for other in $(pgrep -f 'WebKit(Web|Network)Process' || true); do
  [[ " $ours " == *" $other "* ]] || others=$((others + 1))
done
((others == 0)) || echo "program_memory: $others other WebKit processes run on this machine; the figure is lower than on a quiet one"
printf 'program_memory: %d MiB (goal: at most %d MiB)\n' $((total / 1024)) "$goal_mib"
