#!/usr/bin/env bash
# Usage: bench/program_idle_cpu.sh [PROGRAM [ARGS...]]
# Starts the program (default build/normal/zarvo_voice, onboarding done, no
# speech model, a day of dictations in its statistics so that the dashboard
# shows its figures) in a private desktop with the main window shown, opens
# each page of the main window in turn from its sidebar and, once the page has
# settled, measures the processor time of the program and of every process it
# started over ZARVO_IDLE_SECONDS (default 60) under each condition against
# its goal:
#   focused    the user looks at the page (the window focused, the pointer
#              over it), its decorative motion running: at most 5 % of a core
#   unfocused  another window in front, the pointer on it: at most 1 %
#   hidden     the main window minimised: at most 0.5 %
# ZARVO_IDLE_PAGES names the pages to measure (default: every page, in the
# sidebar's order, then diagnostics), ZARVO_IDLE_CONDITIONS the conditions
# (default: all three). The figures end as a table, page by condition.
# With ZARVO_IDLE_ONBOARDING=1 the program starts in its guide instead, with a
# microphone that hears silence, and the pages are the guide's steps, reached
# with its forward button (default: name microphone model hotkey).
# With ARGS --hidden the window stays hidden from the start and the program
# is measured once: at most 0.5 %. The pages draw on the processor (no
# graphics driver).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/program_processes.sh"
program="${1:-$root/build/normal/zarvo_voice}"
(($# > 0)) && shift
seconds="${ZARVO_IDLE_SECONDS:-60}"
# The page's entry animations run out, and the measure starts after them.
settle="${ZARVO_IDLE_SETTLE_SECONDS:-20}"
# After a change of focus or visibility: the pointer's look runs out (3 s).
switch_settle="${ZARVO_IDLE_SWITCH_SECONDS:-6}"
onboarding="${ZARVO_IDLE_ONBOARDING:-0}"
if ((onboarding)); then
  pages="${ZARVO_IDLE_PAGES:-name microphone model hotkey}"
else
  pages="${ZARVO_IDLE_PAGES:-dashboard voice ai integrations models appearance settings diagnostics}"
fi
conditions="${ZARVO_IDLE_CONDITIONS:-focused unfocused hidden}"
[[ -x "$program" ]] || { echo "program_idle_cpu: $program is not built (scripts/build normal)" >&2; exit 1; }

if [[ -z "${ZARVO_IDLE_INSIDE:-}" ]]; then
  # The guide's microphone step listens in: that desktop has a microphone.
  desktop=with-webview
  ((onboarding)) && desktop=with-acceptance
  ZARVO_IDLE_INSIDE=1 ZARVO_WEBVIEW_TIMEOUT=3600 ZARVO_ACCEPTANCE_TIMEOUT=3600 exec "$root/scripts/services/$desktop" "$0" "$program" "$@"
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
# The figures for the closing table (the session's home goes with it).
table="$HOME/idle-figures"
measure() { # label goal
  local before after
  before="$(mktemp)" after="$(mktemp)"
  snapshot "$pid" >"$before"
  sleep "$seconds"
  snapshot "$pid" >"$after"
  report "$before" "$after" "$seconds" "$1" "$2" | tee -a "$table"
  rm -f "$before" "$after"
}

data="$XDG_CONFIG_HOME/de.zarvo.voice"
mkdir -p "$data"
guide_done=true
((onboarding)) && guide_done=false
echo '{"general":{"onboardingCompleted":'"$guide_done"',"showNotifications":false}}' >"$data/settings.json"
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
# Where each page opens, in the 1180 x 760 main window's own pixels: the
# sidebar entries, and diagnostics behind the version line at its foot.
declare -A entry=([dashboard]=102 [voice]=138 [ai]=174 [integrations]=248 [models]=284 [appearance]=358
  [settings]=394 [diagnostics]=739)
# The guide's steps, by the forward clicks from its first (without CUDA it
# skips the compute step), and where its forward button is.
declare -A step=([name]=0 [microphone]=1 [model]=2 [hotkey]=3 [mithelfen]=4 [done]=5)
forward_button="1108 728"
at_step=0
if ((onboarding)); then declare -n places=step; else declare -n places=entry; fi
declare -A goal=([focused]=5 [unfocused]=1 [hidden]=0.5)
for page in $pages; do
  [[ -n "${places[$page]:-}" ]] || { echo "program_idle_cpu: no page $page (${!places[*]})" >&2; exit 2; }
done
for condition in $conditions; do
  [[ -n "${goal[$condition]:-}" ]] || { echo "program_idle_cpu: no condition $condition (${!goal[*]})" >&2; exit 2; }
done

other=""
trap 'kill $other "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true' EXIT
# Another window to take the focus and the pointer, started when first needed.
other_window=""
start_other_window() {
  [[ -n "$other" ]] && return
  xmessage -geometry 300x100+900+650 "Ein anderes Fenster" >/dev/null 2>&1 &
  other=$!
  other_window="$(xdotool search --sync --name '^xmessage$' | head -n1)"
}
look_at_main() {
  xdotool windowactivate --sync "$window" mousemove --window "$window" 600 40
}
enter() { # condition
  case "$1" in
    focused) look_at_main ;;
    unfocused)
      start_other_window
      look_at_main
      xdotool windowactivate --sync "$other_window" mousemove --window "$other_window" 50 20 ;;
    hidden) look_at_main; xdotool windowminimize --sync "$window" ;;
  esac
}
open_page() { # page
  if ((onboarding)); then
    (("${step[$1]}" >= at_step)) || { echo "program_idle_cpu: the guide's steps go forwards only" >&2; exit 2; }
    for ((; at_step < step[$1]; at_step++)); do
      xdotool mousemove --window "$window" $forward_button click 1
      sleep 1
    done
  else
    xdotool mousemove --window "$window" 80 "${entry[$1]}" click 1
  fi
}
# The page takes the focus only from a change of it: hand it over once.
start_other_window
xdotool windowactivate --sync "$other_window"
look_at_main
for page in $pages; do
  look_at_main
  open_page "$page"
  sleep "$settle"
  for condition in $conditions; do
    enter "$condition"
    sleep "$switch_settle"
    measure "$page/$condition" "${goal[$condition]}"
  done
done

echo
echo "Percent of one core, whole program (goals: focused 5, unfocused 1, hidden 0.5):"
awk -v conditions="$conditions" '
  /of one core/ && $1 ~ /\// { split($1, key, "/"); value[key[1], key[2]] = $2; if (!(key[1] in seen)) { seen[key[1]] = 1; order[++n] = key[1] } }
  END {
    m = split(conditions, column, " ")
    printf "%-14s", "page"; for (c = 1; c <= m; c++) printf " %12s", column[c]; print ""
    for (i = 1; i <= n; i++) {
      printf "%-14s", order[i]
      for (c = 1; c <= m; c++) printf " %12s", ((order[i], column[c]) in value ? value[order[i], column[c]] : "-")
      print ""
    }
  }' "$table"
