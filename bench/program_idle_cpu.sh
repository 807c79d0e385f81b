#!/usr/bin/env bash
# Usage: bench/program_idle_cpu.sh [PROGRAM [ARGS...]]
# Starts the program (default build/normal/zarvo_voice, onboarding done, no
# speech model, a day of dictations in its statistics so that the dashboard
# shows its figures) in a private desktop with the main window shown, opens
# each page of the main window in turn from its sidebar and, once the page has
# settled, measures the processor time of the program and of every process it
# started over ZARVO_IDLE_SECONDS (default 60) against the goal: at most 5 %
# of a core while the user looks at the page (the window focused, the pointer
# over it), its decorative motion running. Then the dashboard is measured
# again with another window in front and the pointer on it: at most 1 %.
# With ARGS --hidden the window stays hidden and the program is measured
# once: at most 0.5 %. The pages draw on the processor (no graphics driver).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/program_processes.sh"
program="${1:-$root/build/normal/zarvo_voice}"
(($# > 0)) && shift
seconds="${ZARVO_IDLE_SECONDS:-60}"
# The page's entry animations run out, and the measure starts after them.
settle="${ZARVO_IDLE_SETTLE_SECONDS:-20}"
[[ -x "$program" ]] || { echo "program_idle_cpu: $program is not built (scripts/build normal)" >&2; exit 1; }

if [[ -z "${ZARVO_IDLE_INSIDE:-}" ]]; then
  ZARVO_IDLE_INSIDE=1 ZARVO_WEBVIEW_TIMEOUT=3600 exec "$root/scripts/services/with-webview" "$0" "$program" "$@"
fi

hidden=0
for argument in "$@"; do [[ "$argument" == --hidden ]] && hidden=1; done

ticks_per_second="$(getconf CLK_TCK)"
snapshot() { # "pid ticks name" per process of the tree
  local pid
  for pid in $(process_tree "$1"); do
    local rest
    rest="$(cat "/proc/$pid/stat" 2>/dev/null)" || continue
    rest="${rest##*) }"
    # After the name: state is field 3, so utime and stime are words 12 and 13.
    awk -v pid="$pid" -v name="$(process_name "$pid")" '{ print pid, $12 + $13, name }' <<<"$rest"
  done
}
# Percent of one core per process and in total between two snapshots.
report() {
  awk -v seconds="$3" -v hz="$ticks_per_second" -v label="$4" -v goal="$5" '
    FNR == NR { before[$1] = $2; next }
    { used = $2 - before[$1]; total += used; per[$3] += used }
    END {
      for (name in per) printf "    %-22s %6.2f %%\n", name, 100 * per[name] / hz / seconds
      percent = 100 * total / hz / seconds
      printf "  %-14s %6.2f %% of one core (goal: at most %s %%) %s\n", label, percent, goal, (percent <= goal ? "met" : "MISSED")
    }' "$1" "$2"
}
measure() { # label goal
  local before after
  before="$(mktemp)" after="$(mktemp)"
  snapshot "$pid" >"$before"
  sleep "$seconds"
  snapshot "$pid" >"$after"
  report "$before" "$after" "$seconds" "$1" "$2"
  rm -f "$before" "$after"
}

data="$XDG_CONFIG_HOME/de.zarvo.voice"
mkdir -p "$data"
echo '{"general":{"onboardingCompleted":true,"showNotifications":false}}' >"$data/settings.json"
today="$(date +%F)"
echo '{"version":1,"days":{"'"$today"'":{"words":420,"dictations":12,"speech_ms":180000}},"hours":{"9":420}}' \
  >"$data/stats.json"
ZARVO_VOICE_LOG=info,zarvo_voice_lib=debug "$program" "$@" >"$HOME/program.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true' EXIT
for _ in $(seq 600); do
  grep -q 'Seite geladen.*fenster="main"' "$HOME/program.log" && break
  kill -0 "$pid" 2>/dev/null || { echo "program_idle_cpu: the program ended early; its output:" >&2; cat "$HOME/program.log" >&2; exit 1; }
  sleep 0.1
done

echo "Processor time of the program and its processes over $seconds s, after $settle s to settle:"
if ((hidden)); then
  sleep "$settle"
  measure "hidden" 0.5
  exit 0
fi
window="$(xdotool search --sync --name '^Zarvo Dedev$' | head -n1)"
# The sidebar entries of the 1180 x 760 main window, in its own pixels.
for page in dashboard:102 voice:138 ai:174 integrations:248 models:284 appearance:358 settings:394; do
  xdotool mousemove --window "$window" 80 "${page#*:}" click 1
  sleep "$settle"
  measure "${page%%:*}" 5
done
# Back on the dashboard, another window takes the focus and the pointer.
xdotool mousemove --window "$window" 80 102 click 1
sleep 2
xmessage -geometry 300x100+900+650 "Ein anderes Fenster" &
other=$!
trap 'kill "$other" 2>/dev/null; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true' EXIT
other_window="$(xdotool search --sync --name '^xmessage$' | head -n1)"
xdotool windowactivate --sync "$other_window" mousemove --window "$other_window" 50 20
sleep "$settle"
measure "dashboard-unfocused" 1
