#!/usr/bin/env bash
# xvfb-race.sh GAMEROOT [SECONDS] [chromium-bsu]: the processor share of a race in a real window.
# Starts Xvfb (1920 x 1080, 24 bits) with openbox, pinned to two cores of their own, runs the game from
# a private copy of GAMEROOT pinned to two others, names a new player, clicks the start button, holds
# Up and Ctrl, and reads the game's processor ticks in /proc/PID/stat over SECONDS (default 20) of the
# race; with "chromium-bsu" it measures that game the same way in play instead (Return, fire held).
# Prints one line: the game, its share in cores, its VmHWM, the X server's share in the same span.
# Environment: DISPLAY_NUMBER (default 77), GAME_CORES (default 2,3), X_CORES (default 4,5),
# WINDOW (default 800x600: the game's window size; "full" for full screen), SHOT (a PNG file: the
# screen at the end of the span, to see what was measured).
set -euo pipefail
root=$(realpath "$1"); seconds=${2:-20}; peer=${3:-}
display=:${DISPLAY_NUMBER:-77}; gameCores=${GAME_CORES:-2,3}; xCores=${X_CORES:-4,5}
work=$(mktemp -d /tmp/xvfb-race.XXXXXX)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
taskset -c "$xCores" Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xserver=$!; pids+=("$xserver")
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
taskset -c "$xCores" openbox >"$work/openbox.log" 2>&1 & pids+=("$!")
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
if [ "$peer" = chromium-bsu ]; then
    export HOME=$work
    taskset -c "$gameCores" /usr/games/chromium-bsu -w -v 2 -na >"$work/game.log" 2>&1 &
    game=$!; pids+=("$game")
    window=$(xdotool search --sync --onlyvisible --pid "$game" | head -1)
    sleep 2
    xdotool windowactivate --sync "$window" key Return
    sleep 1
    xdotool keydown space keydown ctrl
else
    mkdir -p "$work/root" "$work/config"
    ln -s "$root/Data" "$work/root/Data"; ln -s "$root/Sounds" "$work/root/Sounds"
    export XDG_CONFIG_HOME=$work/config SDL_AUDIODRIVER=dummy
    size=${WINDOW:-800x600}
    (cd "$work/root" && exec taskset -c "$gameCores" "$root/dravelo" >"$work/game.log" 2>&1) &
    game=$!; pids+=("$game")
    window=$(xdotool search --sync --onlyvisible --pid "$game" | head -1)
    if [ "$size" = full ]; then xdotool windowactivate --sync "$window" key F11; sleep 1;
    else xdotool windowsize --sync "$window" "${size%x*}" "${size#*x}"; fi
    # The logo, then a new player's name; the main menu; the start button (drawing-area 268, 174).
    sleep 6
    xdotool windowactivate --sync "$window" type Ann
    xdotool key Return
    sleep 1.5
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The drawing area is scaled to the window, aspect kept, centred.
    read -r x y < <(awk -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN { s = w / 800 < h / 600 ? w / 800 : h / 600;
        printf "%d %d\n", (w - 800 * s) / 2 + 268 * s, (h - 600 * s) / 2 + 174 * s }')
    xdotool mousemove --window "$window" "$x" "$y" click 1
    sleep 1
    xdotool keydown Up keydown ctrl
fi
sleep 3
g0=$(ticks "$game"); x0=$(ticks "$xserver")
sleep "$seconds"
g1=$(ticks "$game"); x1=$(ticks "$xserver")
hwm=$(awk '/VmHWM/ {print $2 / 1024 " MB"}' "/proc/$game/status")
if [ -n "${SHOT:-}" ]; then ffmpeg -loglevel error -y -f x11grab -video_size 1920x1080 -i "$display" -frames:v 1 "$SHOT"; fi
xdotool keyup Up keyup ctrl keyup space 2>/dev/null || true
awk -v n="${peer:-dravelo}" -v g=$((g1 - g0)) -v x=$((x1 - x0)) -v hz="$hz" -v s="$seconds" -v m="$hwm" \
    'BEGIN { printf "%s: %.2f cores, VmHWM %s, X server %.2f cores\n", n, g / hz / s, m, x / hz / s }'
