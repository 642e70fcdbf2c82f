#!/usr/bin/env bash
# scripts/hunt.sh on a planted tree whose build, driver and program are stand-ins: a replay that
# shows every step and makes four pictures passes; a replay that ends with a status other than 0
# after its last step, a missing steps file, a step the replay lacks and a driver that wrote no
# inputs each fail the script with a message naming the fault.
set -uo pipefail
hunt=$(cd "$(dirname "$0")/../.." && pwd)/scripts/hunt.sh
tree=$(mktemp -d); trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/build-hunt/bin" "$tree/path" "$tree/home"
cp "$hunt" "$(dirname "$hunt")/build.sh" "$tree/scripts/"
printf '#!/usr/bin/env bash\n' > "$tree/scripts/deps.sh"
printf '#!/usr/bin/env bash\n' > "$tree/path/cmake"
# The driver: an input line and the steps it saw, unless the case leaves them out (a ride lists
# none).
cat > "$tree/build-hunt/bin/hunt_play" <<'EOF'
#!/usr/bin/env bash
[ "${HUNT_CASE:-}" = no_inputs ] && exit 0
echo "10:in_press 57" > "$1"
case "${HUNT_CASE:-}" in no_steps|a_ride_lists_no_steps) exit 0 ;; esac
printf '%s\n' "[message] game world 1: start" "[message] parts hit: heart" > "$1.steps"
EOF
# The program: the steps' lines (one short in lacks_a_step), four pictures, then its status.
cat > "$tree/build-hunt/bin/tarnwold" <<'EOF'
#!/usr/bin/env bash
echo "[message] game world 1: start"
[ "${HUNT_CASE:-}" = lacks_a_step ] || echo "[message] parts hit: heart"
shots="$XDG_DOCUMENTS_DIR/Tarnwold 3/screenshots"
mkdir -p "$shots"
for n in 0 1 2 3; do : > "$shots/tarnwold_0000$n.png"; done
[ "${HUNT_CASE:-}" = crash_after_the_last_step ] && exit 134
exit 0
EOF
chmod +x "$tree/path/cmake" "$tree/build-hunt/bin/hunt_play" "$tree/build-hunt/bin/tarnwold"

fail=0
# name | exit status | what the messages must name | hunt.sh's argument
cases=(
  "every_step|0|"
  "a_ride_lists_no_steps|0||quad"
  "crash_after_the_last_step|1|hunt.sh: the program's replay ended with status 134"
  "no_steps|1|hunt.sh: the driver wrote no steps file: the replay's steps are not checked"
  "lacks_a_step|1|hunt.sh: the replay lacks the driver's step: [message] parts hit: heart"
  "no_inputs|1|hunt.sh: the driver wrote no inputs for the replay"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name want expect mode <<< "$c"
  out=$(HUNT_CASE=$name PATH="$tree/path:$PATH" XDG_DOCUMENTS_DIR="$tree/home" bash "$tree/scripts/hunt.sh" ${mode:+"$mode"} 2>&1); rc=$?
  if [ "$rc" -ne "$want" ] || { [ -n "$expect" ] && ! grep -qF -- "$expect" <<< "$out"; }; then
    echo "$name: expected exit $want${expect:+ and the message: $expect}"; echo "got (exit $rc):"; echo "$out"; fail=1
  fi
done
[ $fail -eq 0 ] && echo "hunt script test: all cases held"
exit $fail
