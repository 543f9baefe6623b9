#!/usr/bin/env bash
# The whole program on a real X server: `quorvel DIR`, started as an ordinary user (the
# window refuses root) with a session bus of its own, opens its window, scans DIR and
# names the window after it. Usage: window_program_test.sh QUORVEL
set -euo pipefail
quorvel=$1
for tool in xvfb-run xwininfo dbus-run-session; do
  if ! command -v "$tool" >/dev/null; then
    echo "missing $tool" >&2
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data/sub" "$work/home"
head -c 50000 /dev/zero >"$work/data/sub/f.bin"
head -c 700 /dev/zero >"$work/data/g.txt"
# The update check asks a local port where nothing listens: no test reaches the network.
mkdir -p "$work/config"
printf '[frmQuorvelMain]\nUpdateCheckAddress=http://127.0.0.1:9/check\n' >"$work/config/Quorvel3.ini"
chmod -R a+rwX "$work"

# A copy the user can reach wherever the build is, with the catalogues beside it.
mkdir -p "$work/bin"
cp "$quorvel" "$work/bin/quorvel"
[ -d "$(dirname "$quorvel")/locale" ] && cp -r "$(dirname "$quorvel")/locale" "$work/bin/"
chmod -R a+rX "$work/bin"
quorvel=$work/bin/quorvel

as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)

cat >"$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
# Inside the X server and the session bus: start the window, wait until its scan ended
# and a window named after the folder is shown, then close it.
quorvel=$1 work=$2
"$quorvel" --debug=1 --configfolder="$work/config" "$work/data" 2>"$work/stderr.txt" &
pid=$!
for _ in $(seq 1 600); do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the window ended by itself:" >&2
    cat "$work/stderr.txt" >&2
    exit 1
  fi
  if grep -qs "扫描完成" "$work"/home/.local/state/Quorvel3/DebugLogs/*.log &&
     xwininfo -root -tree | grep -q "\[$work/data\].* - Quorvel"; then
    xwininfo -root -tree | grep -o "\"\[$work/data\].* - Quorvel\""
    kill "$pid"
    wait "$pid" 2>/dev/null
    exit 0
  fi
  sleep 0.2
done
echo "no window named after $work/data within two minutes; windows:" >&2
xwininfo -root -tree | grep -i quorvel >&2 || true
kill "$pid"
exit 1
SESSION
chmod a+rx "$work/session.sh"

env -i PATH="$PATH" HOME="$work/home" XDG_STATE_HOME="$work/home/.local/state" LANG=C.UTF-8 \
  "${as_user[@]}" xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$work/session.sh" "$quorvel" "$work"
