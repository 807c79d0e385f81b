# Sourced by the scripts/services/with-* wrappers. Every process a wrapper
# starts leads a process group of its own, so the teardown can end the whole
# group (with whatever its members left running, a web process still writing
# its shader cache, say) and wait for it before the session folder goes. A
# teardown that goes wrong is told on stderr; it never changes the exit code
# of the command the wrapper ran.

source "$(dirname "${BASH_SOURCE[0]}")/login-environment.sh"

session_groups=()
session_folder=""
session_name="$(basename "$0")"

# After `setsid COMMAND... &`: remembers the new group. A background child of
# a script leads no group yet, so setsid needs no fork and $! is the group.
remember_group() { session_groups+=("$1"); }

# True while a group still has a member that is not a zombie.
group_alive() {
  ps -o stat= -g "$1" 2>/dev/null | grep -qv '^Z'
}

end_groups() {
  local group
  for group in "${session_groups[@]}"; do kill -TERM -- "-$group" 2>/dev/null || true; done
  for group in "${session_groups[@]}"; do
    for _ in $(seq 50); do
      group_alive "$group" || break
      sleep 0.1
    done
    if group_alive "$group"; then
      echo "$session_name: process group $group did not end on SIGTERM within 5 s, killing it" >&2
      kill -KILL -- "-$group" 2>/dev/null || true
      for _ in $(seq 20); do
        group_alive "$group" || break
        sleep 0.1
      done
    fi
  done
  wait 2>/dev/null || true
}

# The EXIT trap: `trap 'end_session $?' EXIT`.
end_session() {
  local status="$1"
  set +e
  trap - INT TERM
  end_groups
  if [[ -n "$session_folder" ]] && ! rm -rf "$session_folder" 2>/dev/null; then
    echo "$session_name: could not remove the session folder $session_folder; left behind" >&2
  fi
  exit "$status"
}

# Runs COMMAND... in a group of its own, waits for it and gives its exit code.
run_in_group() {
  setsid "$@" &
  local leader=$!
  remember_group "$leader"
  local status=0
  wait "$leader" || status=$?
  return "$status"
}

# A signal ends the session the same way, through the EXIT trap.
trap 'exit 130' INT
trap 'exit 143' TERM
