# Sourced by the program benchmarks: the program's process tree.

# Every process the given one started, and theirs, one id a line.
descendants() {
  local pid="$1" child
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
    echo "$child"
    descendants "$child"
  done
}

# The process and every process it started.
process_tree() {
  echo "$1"
  descendants "$1"
}

process_name() { tr -d '\0' <"/proc/$1/comm" 2>/dev/null || echo "?"; }
