# Sourced by scripts/services/with-kwin and with-gnome: what a private
# desktop session of a real compositor needs besides the compositor. The
# desktop belongs to an ordinary user: when the wrapper runs as root, to the
# unprivileged user `zarvo-desktop` (created on first use); the command the
# wrapper runs stays the caller and reaches the desktop through absolute
# socket paths. Sets up, in this order:
#   - the session folder ($session) with the desktop user's home and runtime
#     folder ($runtime) and the caller's own;
#   - a session bus that takes clients of any user and activates the
#     desktop's services (portals, settings daemon) as the desktop user;
#   - a secret service, a PulseAudio daemon with the speech sink, the
#     microphone and the silent speaker, as scripts/services/with-acceptance
#     wires its own, and the spoken sample.
# The wrapper names itself in $wrapper_name before sourcing this.
source "$(dirname "${BASH_SOURCE[0]}")/session-groups.sh"

for tool in dbus-daemon dbus-send gdbus gnome-keyring-daemon pulseaudio pactl pacat espeak-ng setpriv; do
  command -v "$tool" >/dev/null || { echo "$wrapper_name: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done

desktop_user="$(id -un)"
as_user=()
if (($(id -u) == 0)); then
  desktop_user=zarvo-desktop
  if ! getent passwd "$desktop_user" >/dev/null; then
    useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$desktop_user"
  fi
  as_user=(setpriv "--reuid=$desktop_user" "--regid=$desktop_user" --init-groups --)
fi

session="$(mktemp -d "${TMPDIR:-/tmp}/zarvo-${wrapper_name#with-}.XXXXXX")"
session_folder="$session"
trap 'end_session $?' EXIT
chmod 755 "$session"
mkdir -m 700 "$session/home" "$session/runtime"
mkdir -m 755 "$session/homes"
chown "$desktop_user:" "$session/home" "$session/runtime" "$session/homes"
mkdir -m 700 "$session/own-home" "$session/own-runtime"
runtime="$session/runtime"

export ZARVO_ACCEPTANCE_SPEECH_SINK=zarvo_speech
export ZARVO_ACCEPTANCE_SPEECH="$session/speech-de.wav"
espeak-ng -v de -w "$ZARVO_ACCEPTANCE_SPEECH" "Hallo Welt, das ist ein Test der Spracherkennung."
chmod 644 "$ZARVO_ACCEPTANCE_SPEECH"

export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"
export PULSE_SERVER="unix:$runtime/pulse/native"
# The desktop's environment; the wrapper adds the desktop's own words
# (XDG_CURRENT_DESKTOP, WAYLAND_DISPLAY, DISPLAY) once it knows them.
desktop_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK "HOME=$session/home" "XDG_RUNTIME_DIR=$runtime"
  "XDG_CONFIG_HOME=$session/home/.config" "XDG_DATA_HOME=$session/home/.local/share"
  "XDG_CACHE_HOME=$session/home/.cache" "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS"
  "PULSE_SERVER=$PULSE_SERVER" XDG_SESSION_TYPE=wayland)
start_as_user() { # log-name COMMAND...
  local log="$session/$1.log"
  shift
  setsid "${as_user[@]}" "${desktop_env[@]}" "$@" >"$log" 2>&1 &
  remember_group "$!"
}
# Runs COMMAND as the desktop user in the desktop's environment and waits.
run_as_user() { "${as_user[@]}" "${desktop_env[@]}" "$@"; }

# Waits up to `seconds` (default 15) for CHECK to hold; on failure names
# what did not start.
wait_for() { # what CHECK...
  local what="$1"
  shift
  for _ in $(seq 300); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  echo "$wrapper_name: $what did not start; the session's logs:" >&2
  tail -n 8 "$session"/*.log >&2 2>/dev/null || true
  exit 1
}

# Services of the desktop are started by the bus on demand, as in a login
# session: the portals and their back ends, the accessibility bus.
cat >"$session/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$runtime/bus</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
chmod 644 "$session/bus.conf"
bus_answers() {
  dbus-send --session --reply-timeout=1000 --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "$@"
}
start_as_user bus dbus-daemon --nofork --nopidfile --config-file="$session/bus.conf"
wait_for "the session bus" bus_answers org.freedesktop.DBus.ListNames

setsid "${as_user[@]}" "${desktop_env[@]}" gnome-keyring-daemon --foreground --unlock --components=secrets \
  <<<'zarvo-test' >"$session/keyring.log" 2>&1 &
remember_group "$!"
start_as_user pulse pulseaudio --daemonize=no -n --exit-idle-time=-1 --disallow-exit \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$runtime/pulse/native"
wait_for "the secret service" bus_answers org.freedesktop.DBus.GetNameOwner string:org.freedesktop.secrets
wait_for "the sound server" pactl info
for module in \
  "module-null-sink sink_name=$ZARVO_ACCEPTANCE_SPEECH_SINK rate=48000 channels=2 sink_properties=device.description=Sprache" \
  "module-remap-source source_name=zarvo_mic master=$ZARVO_ACCEPTANCE_SPEECH_SINK.monitor source_properties=device.description=Testmikrofon" \
  "module-null-sink sink_name=zarvo_speaker rate=48000 channels=2 sink_properties=device.description=Lautsprecher"; do
  # shellcheck disable=SC2086 # the module and its arguments are words
  pactl load-module $module >/dev/null || { echo "$wrapper_name: cannot load ${module%% *}" >&2; exit 1; }
done
pactl set-default-source zarvo_mic
pactl set-default-sink zarvo_speaker
setsid pacat --playback --device="$ZARVO_ACCEPTANCE_SPEECH_SINK" --raw --format=float32le --rate=48000 --channels=2 \
  --stream-name=Grundrauschen </dev/zero 2>"$session/noise.log" &
remember_group "$!"

# The desktop's keyboard and pointer for the tests (scripts/services/
# desktop-keys.py): one remote-desktop session of `mode` held for the whole
# run. A test writes "ID CODE STATE" (or pointer) lines to
# ZARVO_DESKTOP_KEYS and waits for ID in ZARVO_DESKTOP_KEY_ACKS.
start_desktop_keys() { # mode
  export ZARVO_DESKTOP_KEYS="$session/keys.fifo" ZARVO_DESKTOP_KEY_ACKS="$session/keys.acks"
  mkfifo -m 622 "$ZARVO_DESKTOP_KEYS"
  install -m 644 /dev/null "$ZARVO_DESKTOP_KEY_ACKS"
  chown "$desktop_user:" "$ZARVO_DESKTOP_KEYS" "$ZARVO_DESKTOP_KEY_ACKS"
  start_as_user keys /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/desktop-keys.py" "$1" \
    "$ZARVO_DESKTOP_KEYS" "$ZARVO_DESKTOP_KEY_ACKS"
  wait_for "the desktop's keyboard" grep -qx ready "$ZARVO_DESKTOP_KEY_ACKS"
}

# After the compositor is up: hands the desktop's words to the services the
# bus starts later, starts the tests' keyboard ($desktop_keys_mode), and runs COMMAND as the caller with them and an own
# home. Exits with COMMAND's code (124 after ZARVO_DESKTOP_TIMEOUT seconds,
# default 900).
run_command_in_desktop() { # COMMAND...
  local word
  for word in "${desktop_words[@]}"; do desktop_env+=("$word"); done
  run_as_user dbus-update-activation-environment "${desktop_words[@]}" >/dev/null
  export "${desktop_words[@]}"
  start_desktop_keys "$desktop_keys_mode"
  export HOME="$session/own-home" XDG_RUNTIME_DIR="$session/own-runtime" XDG_SESSION_TYPE=wayland
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
  export ZARVO_DESKTOP_USER="${as_user:+$desktop_user}" ZARVO_DESKTOP_HOMES="$session/homes"
  export ZARVO_DESKTOP_RUNTIME="$runtime" ZARVO_DESKTOP_HOME="$session/home"
  local status=0
  run_in_group timeout --kill-after=10 "${ZARVO_DESKTOP_TIMEOUT:-900}" "$@" || status=$?
  exit "$status"
}
