#!/usr/bin/env bash
# The pages' npm packages, and the built pages (frontend/dist) that the program
# embeds. Each step runs only when its output is missing or older than its inputs.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
dir="$root/frontend"

# npm ci leaves node_modules/.package-lock.json behind; it is older than the lock
# file exactly when the lock file changed since.
if [[ ! -f "$dir/node_modules/.package-lock.json" || "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]]; then
  echo "setup: installing the pages' npm packages"
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
fi

built="$dir/dist/index.html"
if [[ ! -f "$built" ]] ||
   [[ -n "$(find "$dir/src" "$dir"/*.html "$dir/vite.config.ts" "$dir/package-lock.json" -newer "$built" -print -quit)" ]]; then
  echo "setup: building the pages"
  (cd "$dir" && npm run --silent build >/dev/null)
fi
