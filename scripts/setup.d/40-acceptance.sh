#!/usr/bin/env bash
# The program-level tests' speech model: a generated Whisper model exactly as
# long as the smallest catalogue file (large-v3-turbo-q5_0), so the program
# takes it for that model once its check mark lies beside it. Like the other
# generated models it "transcribes" every stretch of speech to one known
# sentence. Skipped when the file exists.
set -euo pipefail
root="$1"
models="$root/.deps/speech/models"
size=574041195
model="$models/test-whisper-$size.bin"
mkdir -p "$models"
if [[ ! -f "$model" ]]; then
  echo "setup: generating the program-level tests' speech model ($((size / 1048576)) MiB)"
  python3 "$root/tools/make_test_whisper_model.py" sized "$size" "$model.tmp"
  mv "$model.tmp" "$model"
fi
