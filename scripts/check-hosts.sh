#!/usr/bin/env bash
# Opens the built plug-in's window in real Linux hosts on a virtual display and takes screenshots
# of what a user would see, for a person to look at:
#   jalv.gtk3 and jalv.qt5 with the LV2;
#   Ardour 7 with a session made by its Lua tool: one stereo track with the VST3, one with the LV2.
# In each host: the window as it opens, after the host window is resized, after a drag on the
# plug-in's resize corner, and after closing and reopening (for Ardour: saving, quitting and
# opening the session again, which reopens the plug-in windows).
#
# Usage: scripts/check-hosts.sh [build folder] [jalv|ardour|all]   (defaults: build, all)
# Needs Debian's xvfb, openbox, xdotool, imagemagick, jackd2, jalv and ardour. Everything runs with
# HOME in a private folder (the plug-in is installed into its ~/.vst3 and ~/.lv2), its own X
# display and its own JACK server, so it touches nothing of yours. It prints the folder the
# screenshots go to; each is named <host>-<step>.png, and the matching .txt lists the window sizes.
set -uo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$(cd "${1:-$source_dir/build}" && pwd)"
which_hosts="${2:-all}"
lv2_uri="https://korvintessel.example/plugins/zelk-qir-eq"

for tool in Xvfb openbox xdotool import jackd jalv.gtk3 jalv.qt5 ardour ardour7-lua python3 xwininfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "check-hosts: $tool is not installed" >&2
        exit 1
    fi
done

artefacts="$(find "$build_dir" -maxdepth 3 -type d -name 'ZelkQirEQ_artefacts' | head -n 1)"
vst3="$(find "$artefacts" -maxdepth 3 -type d -name 'Zelk Qir EQ.vst3' | head -n 1)"
lv2="$(find "$artefacts" -maxdepth 3 -type d -name 'Zelk Qir EQ.lv2' | head -n 1)"
if [ -z "$vst3" ] || [ -z "$lv2" ]; then
    echo "check-hosts: no built VST3 and LV2 under $build_dir (build the plug-in first)" >&2
    exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/zelk-hosts.XXXXXX")"
shots="$work/shots"
mkdir -p "$shots" "$work/home/.vst3" "$work/home/.lv2"
cp -r "$vst3" "$work/home/.vst3/"
cp -r "$lv2" "$work/home/.lv2/"
echo "check-hosts: screenshots go to $shots"

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export LV2_PATH="$HOME/.lv2:/usr/lib/lv2"
unset SESSION_MANAGER

pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
}
trap cleanup EXIT

# A display number nobody uses.
display=""
for n in $(seq 140 199); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
        display=":$n"
        break
    fi
done
[ -n "$display" ] || { echo "check-hosts: no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 50); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
done
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

jack_name="zelk-hosts-$$"
jackd -n "$jack_name" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
export JACK_DEFAULT_SERVER="$jack_name"
sleep 2

# --- helpers -----------------------------------------------------------------------------------

# wait_for_window <name pattern> [seconds]: prints the id of the first visible window whose name
# matches.
wait_for_window() {
    local pattern="$1" seconds="${2:-30}" id
    for _ in $(seq $((seconds * 4))); do
        id="$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1)"
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.25
    done
    return 1
}

# The plug-in's own X window inside a host window: JUCE gives its windows no name, but it talks to
# the X server through a connection of its own, so its windows carry another client's id base.
# plugin_view <host window id>: prints "x y width height" of the plug-in's view on the screen.
plugin_view() {
    python3 - "$1" <<'PY'
import re, subprocess, sys
host = int(sys.argv[1])
tree = subprocess.run(["xwininfo", "-tree", "-id", str(host)], capture_output=True, text=True).stdout
client_of = lambda wid: wid & ~0x1fffff
best = None
for line in tree.splitlines():
    m = re.search(r'^\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)[+-]+\d+[+-]+\d+\s+\+(-?\d+)\+(-?\d+)\s*$', line)
    if not m:
        continue
    wid, w, h, x, y = int(m.group(1), 16), *(int(g) for g in m.groups()[1:])
    if client_of(wid) != client_of(host) and (best is None or w * h > best[2] * best[3]):
        best = (x, y, w, h)
if best:
    print(*best)
PY
}

# shot <name> <window id>: the host window and a note of its and the plug-in view's sizes.
shot() {
    local name="$1" id="$2"
    import -window root "$shots/$name-screen.png" 2>/dev/null
    import -window "$id" "$shots/$name.png" 2>/dev/null
    {
        echo "host window: $(xdotool getwindowgeometry "$id" 2>/dev/null | tr '\n' ' ')"
        echo "plug-in view (x y w h on screen): $(plugin_view "$id")"
    } >"$shots/$name.txt"
    echo "check-hosts: $name: $(tail -n 1 "$shots/$name.txt")"
}

# drag_corner <window id> <dx> <dy>: presses in the left part of the resize corner's triangle,
# at the bottom right of the view, and drags it.
drag_corner() {
    local id="$1" dx="$2" dy="$3" view x y w h px py
    view="$(plugin_view "$id")"
    if [ -z "$view" ]; then
        echo "check-hosts: no plug-in view found to drag" >&2
        return
    fi
    read -r x y w h <<<"$view"
    # The panel is centred in the view; its corner is at the panel's bottom right.
    local panel_w panel_h
    panel_w=$(python3 -c "w,h=$w,$h; r=265.5/686.5; print(w if abs(w-round(h*r))<=1 or abs(h-round(w/r))<=1 or w<=h*r else round(h*r))")
    panel_h=$(python3 -c "w,h=$w,$h; r=265.5/686.5; print(h if abs(w-round(h*r))<=1 or abs(h-round(w/r))<=1 or w>h*r else round(w/r))")
    px=$((x + (w - panel_w) / 2 + panel_w - 10))
    py=$((y + (h - panel_h) / 2 + panel_h - 3))
    xdotool mousemove --sync "$px" "$py"
    sleep 0.3
    xdotool mousedown 1
    for i in $(seq 1 12); do
        xdotool mousemove --sync $((px + dx * i / 12)) $((py + dy * i / 12))
        sleep 0.05
    done
    xdotool mouseup 1
    sleep 1.5
}

# --- jalv --------------------------------------------------------------------------------------

check_jalv() {
    local variant="$1" pid id
    for round in 1 2; do
        "jalv.$variant" "$lv2_uri" >"$work/jalv-$variant-$round.log" 2>&1 &
        pid=$!
        if ! id="$(wait_for_window "Zelk" 30)"; then
            echo "check-hosts: jalv.$variant opened no window (see $work/jalv-$variant-$round.log)" >&2
            kill "$pid" 2>/dev/null
            return
        fi
        sleep 3
        if [ "$round" = 1 ]; then
            shot "jalv-$variant-1-opened" "$id"
            xdotool windowsize "$id" 520 914
            sleep 2
            shot "jalv-$variant-2-host-resized-520x914" "$id"
            drag_corner "$id" 60 155
            shot "jalv-$variant-3-corner-dragged" "$id"
            drag_corner "$id" -80 -200
            shot "jalv-$variant-4-corner-dragged-back" "$id"
        else
            shot "jalv-$variant-5-reopened" "$id"
        fi
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        sleep 1
    done
}

# --- Ardour ------------------------------------------------------------------------------------

# Ardour runs on this script's JACK server (Debian's Ardour GUI offers no dummy backend).
ardour_config() {
    local config="$HOME/.config/ardour7"
    mkdir -p "$config"
    : >"$config/.a7"
    cat >"$config/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="JACK" driver="" device="Default" input-device="" output-device="" sample-rate="48000" buffer-size="256" n-periods="2" input-latency="0" output-latency="0" input-channels="0" output-channels="0" active="1" use-buffered-io="0" midi-option="" lm-input="" lm-output="" lm-timestamp=""/>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML
    cat >"$config/ui_config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <UI>
    <Option name="hide-splash-screen" value="1"/>
  </UI>
</Ardour>
XML
}

# Makes the session with one track holding the VST3 and one the LV2, and marks both plug-in
# windows open, so that Ardour opens them with the session.
ardour_session() {
    local dir="$work/session"
    cat >"$work/session.lua" <<LUA
io.stdout:setvbuf("no")
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session("$dir", "zelk", 48000)
assert(s, "no session")
local function track(name, kind)
    local tracks = s:new_audio_track(2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
    local t = tracks:front()
    local p = ARDOUR.LuaAPI.new_plugin(s, "Zelk Qir EQ", kind, "")
    assert(not p:isnil(), "no " .. name .. " plug-in")
    t:add_processor_by_index(p, 0, nil, true)
end
track("VST3", ARDOUR.PluginType.VST3)
track("LV2", ARDOUR.PluginType.LV2)
s:save_state("", false, false, false, false, false)
close_session()
LUA
    ardour7-lua "$work/session.lua" >"$work/ardour-lua.log" 2>&1
    mark_plugin_windows_open "$dir/zelk.ardour"
}

# mark_plugin_windows_open <session file>: the session's plug-in windows open when it opens, as
# Ardour notes a window left open at saving.
mark_plugin_windows_open() {
    python3 - "$1" <<'PY'
import sys, xml.etree.ElementTree as ET
path = sys.argv[1]
tree = ET.parse(path)
root = tree.getroot()
# The Lua tool notes its engine under another name than the GUI's, which would ask about a changed
# device on opening.
for hints in root.findall("EngineHints"):
    root.remove(hints)
extra = root.find("Extra")
if extra is None:
    extra = ET.SubElement(root, "Extra")
ui = extra.find("UI")
if ui is None:
    ui = ET.SubElement(extra, "UI")
windows = {w.get("name"): w for w in ui.findall("Window")}
for route in root.iter("Route"):
    for proc in route.iter("Processor"):
        if proc.get("type") in ("vst3", "lv2"):
            name = "P-%s-%s" % (route.get("id"), proc.get("id"))
            window = windows.get(name)
            if window is None:
                window = ET.SubElement(ui, "Window", {"name": name, "x-off": "100", "y-off": "40",
                                                      "x-size": "-1", "y-size": "-1", "custom-ui": "1"})
            window.set("visible", "1")
tree.write(path, encoding="UTF-8", xml_declaration=True)
PY
}

# wait_for_ardour_window <name pattern> [seconds]: as wait_for_window, answering the dialogs Ardour
# may show on the way (a session made with another engine device, say) with their default button.
wait_for_ardour_window() {
    local pattern="$1" seconds="${2:-30}" id dialog
    for _ in $(seq $((seconds * 2))); do
        id="$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1)"
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        for dialog in $(xdotool search --onlyvisible --class "Ardour" 2>/dev/null); do
            if [ -z "$(xdotool getwindowname "$dialog" 2>/dev/null)" ] &&
                xprop -id "$dialog" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG; then
                echo "check-hosts: answering an Ardour dialog ($dialog)" >&2
                import -window root "$shots/ardour-dialog-$dialog.png" 2>/dev/null
                xdotool windowactivate --sync "$dialog" key --clearmodifiers Return 2>/dev/null
            fi
        done
        sleep 0.5
    done
    return 1
}

check_ardour() {
    ardour_config
    # Ardour's VST3 scanner indexes the VST3 in ~/.vst3, so that the Lua tool finds it; a cache
    # no newer than the module counts as out of date.
    find "$HOME/.vst3" -exec touch -d '2 minutes ago' {} +
    LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/Zelk Qir EQ.vst3" \
        >"$work/ardour-scan.log" 2>&1
    local pid
    ardour_session
    if [ ! -f "$work/session/zelk.ardour" ]; then
        echo "check-hosts: the Lua tool made no session (see $work/ardour-lua.log)" >&2
        return
    fi
    for round in 1 2; do
        (
            ulimit -l unlimited 2>/dev/null
            exec ardour --no-splash "$work/session/zelk.ardour"
        ) >"$work/ardour-$round.log" 2>&1 &
        pid=$!
        local vst3_id lv2_id
        vst3_id="$(wait_for_ardour_window "\[VST3\]" 180)"
        lv2_id="$(wait_for_ardour_window "\[LV2\]" 30)"
        sleep 4
        for kind in VST3 LV2; do
            local id
            [ "$kind" = VST3 ] && id="$vst3_id" || id="$lv2_id"
            if [ -z "$id" ]; then
                echo "check-hosts: Ardour opened no $kind window (see $work/ardour-$round.log)" >&2
                continue
            fi
            local name="ardour-${kind,,}"
            if [ "$round" = 1 ]; then
                xdotool windowactivate --sync "$id" 2>/dev/null
                shot "$name-1-opened" "$id"
                xdotool windowsize "$id" 520 914
                sleep 2
                shot "$name-2-host-resized-520x914" "$id"
                drag_corner "$id" 60 155
                shot "$name-3-corner-dragged" "$id"
                drag_corner "$id" -80 -200
                shot "$name-4-corner-dragged-back" "$id"
            else
                shot "$name-5-reopened" "$id"
            fi
        done
        if [ "$round" = 1 ]; then
            # Save (the sizes Ardour keeps for the windows), then quit.
            local main
            main="$(xdotool search --onlyvisible --name "^zelk" | head -n 1)"
            [ -n "$main" ] && xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+s
            sleep 2
        fi
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        # Both windows open again with the session, at the sizes Ardour saved for them.
        mark_plugin_windows_open "$work/session/zelk.ardour"
        sleep 2
    done
}

case "$which_hosts" in
jalv)
    check_jalv gtk3
    check_jalv qt5
    ;;
ardour)
    check_ardour
    ;;
*)
    check_jalv gtk3
    check_jalv qt5
    check_ardour
    ;;
esac

echo "check-hosts: done; screenshots in $shots"
