#!/usr/bin/env bash
# Builds the plug-ins, the reference host and the update server; starts the server with
# a small catalogue and the host with both plug-ins; prints the component list, runs a
# manual update check (a real signed exchange over loopback HTTP), which opens the
# update list dialog, saves screenshots of the host window and of that dialog, then
# presses "Download and install", which writes the update log page. Then sends a small
# playlist of tagged WAV files to a device folder with Send to Device, converting them
# to MP3 with the Linux lame (through the launcher the tests use), and lists the folder.
# Usage: scripts/demo.sh [--win32]   (default: the x86_64 build, which starts at once;
#        --win32 runs the shipped 32-bit build, about a minute per start under emulation)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=win64
[ "${1:-}" = "--win32" ] && preset=win32

scripts/setup.sh
source scripts/display.sh
start_display
cmake --preset native >/dev/null
cmake --build --preset native --target update-server settings-file
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target vlhost vel_upkeep vel_porter lame_launcher

build=build/$preset
out=build/demo
"$(pwd)/tools/wine-prefix" "$(pwd)/build/wineprefix"
rm -rf "$out"
mkdir -p "$out/profile/configuration"
# Statistics consent already answered "no" and no automatic checks, so the manual check
# below is the one that runs; the install notice is turned off, so that "Download and
# install" goes straight on.
build/native/bin/settings-file "$out/profile/configuration/vel_upkeep.dll.cfg" \
  stats_consent=0 check_interval_hours=0 install_notice_off=1
profile="Z:$(pwd | tr / '\\')\\build\\demo\\profile"

# Turns the host's BMP pictures into PNGs and fails loudly when one is mostly one colour
# (a window pictured before it painted, or covered).
save_pictures() {
  for name in "$@"; do
    if [ ! -f "$out/$name.bmp" ]; then
      echo "The picture $out/$name.png was not taken." >&2
      exit 1
    fi
    convert "$out/$name.bmp" "$out/$name.png" && rm "$out/$name.bmp"
    /usr/bin/python3 scripts/picture_check.py "$out/$name.png"
    echo "Screenshot: $out/$name.png"
  done
}

server=build/native/bin/update-server
source scripts/update_server.sh
"$server" catalogue import --db "$out/catalogue.db" --from scripts/demo/catalogue.json
update_server_start "$server" "$out/server.log" --db "$out/catalogue.db"
server_pid=$update_server_pid port=$update_server_port
trap 'kill $server_pid 2>/dev/null || true; [ -z "${VL_XVFB_PID:-}" ] || kill "$VL_XVFB_PID" 2>/dev/null || true' EXIT
echo "Update server on port $port"

# The host saves its pictures itself (--screenshot), each window repainted first: the
# main window with the component list before the check, the update list dialog once it
# is open.
demo_dir="Z:$(pwd | tr / '\\')\\build\\demo"
"$build/wine-run" "$build/bin/vlhost.exe" --profile "$profile" --stdout --script-dialogs \
  --resolve "updates.tendwell.test:80=127.0.0.1:$port" \
  --list --wait 1000 --screenshot "Vellora reference host|$demo_dir\\host-window.bmp" \
  --menu "Check for updates..." --wait-console "[Autoupdate] " --wait 2000 \
  --screenshot "Tendwell|$demo_dir\\update-list.bmp" \
  --press "Tendwell|Download and install" --wait 1000 --quit | tee "$out/host.log"
save_pictures host-window update-list

# The log page the hand-off wrote into Wine's temporary folder.
page=$(sed -n 's/^\[shell\] open | .*\\\(vlra-au-[0-9]*\.html\) .*/\1/p' "$out/host.log" | head -1)
if [ -n "$page" ] && found=$(find build/wineprefix/drive_c/users -name "$page" | head -1) && [ -n "$found" ]; then
  cp "$found" "$out/update-log.html"
  echo "Update log page: $out/update-log.html"
else
  echo "No update log page was written." >&2
fi
echo "Server log:"
cat "$out/server.log"

# Send to Device: a few seconds of tones per track, mono and stereo, tagged, into a
# playlist; "Default" sends them all to the device folder named by artist, album and
# title, and the conversion question is answered yes. The encoder's progress goes to
# build/demo/encoder.log.
music="$out/music"
device="$out/device"
/usr/bin/python3 - "$music" "$build/wine-run" "$build/bin/lame_launcher.exe" \
  "$out/profile/configuration/vel_porter.dll.cfg" "Z:$(pwd | tr / '\\')\\build\\demo\\device" <<'PY'
import os, shutil, sys
sys.path.insert(0, "tests/e2e")
from audio_fixtures import tag_file, write_tone_wav
from porter_config import encoder_in_prefix, porter_stream, wine_prefix_of
music, wine_run, launcher, cfg, device = sys.argv[1:]
os.makedirs(music, exist_ok=True)
for name, seconds, channels, title in [("01.wav", 3, 2, "Morning Tone"), ("02.wav", 2, 1, "Single Voice"),
                                       ("03.wav", 4, 2, "Two Voices")]:
    path = os.path.join(music, name)
    write_tone_wav(path, seconds, channels=channels)
    tag_file(path, "Demo Ensemble", "Test Tones", title)
# The default encoder setting runs C:\\program files\\Vellora\\lame.exe: the launcher
# that hands its arguments to /usr/bin/lame.
target = encoder_in_prefix(wine_prefix_of(wine_run))
os.makedirs(os.path.dirname(target), exist_ok=True)
shutil.copyfile(launcher, target)
with open(cfg, "wb") as f:
    f.write(porter_stream(device_paths=device + "\\%artist%\\%album%\\%title%"))
PY
# The progress window is pictured while the conversion runs (the screenshot is queued
# with the command, like a press); the main window after the run, with the playlist.
"$build/wine-run" "$build/bin/vlhost.exe" --profile "$profile" --stdout --skip-startup \
  --playlist-add "Z:$(pwd | tr / '\\')\\build\\demo\\music" --select all \
  --answer yes --context "Send to Device/Default" --screenshot "Send to Device|$demo_dir\\progress-window.bmp" \
  --wait 1500 --screenshot "Vellora reference host|$demo_dir\\host-playlist.bmp" \
  --quit 2>"$out/encoder.log" | tee "$out/send-to-device.log"
save_pictures host-playlist
# A build without the conversion's progress window has nothing to picture there.
if grep -q "^No window Send to Device for a screenshot" "$out/send-to-device.log"; then
  echo "No progress window came up during the conversion; no picture of it." >&2
else
  save_pictures progress-window
fi
echo "Device folder $device:"
(cd "$device" && find . -type f | sort | while read -r f; do
  printf '  %s  %s bytes\n' "${f#./}" "$(stat -c %s "$f")"
done)
