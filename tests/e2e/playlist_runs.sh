#!/usr/bin/env bash
# vlhost.exe driven as a script drives it: tracks of a folder added to a new playlist,
# a selection, and context-menu commands of vel_context_probe run on it by their menu
# paths: a plain one, one in a dynamic popup, one that asks a question (answered by
# --answer), one that opens a modal dialog (pressed by --press while it runs), one
# that fails and one that does not exist. Then the saved playlist file, the console
# lines and the exit code (4: some scripted action failed).
set -uo pipefail
wine_run=$1 bin=$2 work=$3
rm -rf "$work"; mkdir -p "$work/profile" "$work/components" "$work/music/Sub folder" "$work/music/empty"
winepath_of() { echo "Z:${1//\//\\}"; }
cp "$bin/test-components/vel_context_probe.dll" "$work/components/"
# Only what a decoder reads joins (wav, mp3, flac), in name order without regard to
# case, a subfolder's tracks where the subfolder comes.
touch "$work/music/b.mp3" "$work/music/A.wav" "$work/music/cover.jpg" "$work/music/Sub folder/c.FLAC" \
      "$work/music/z.flac" "$work/music/notes.txt"
music=$(winepath_of "$work/music")

failures=0
fail() { echo "FAIL: $*"; failures=1; }

"$wine_run" "$bin/vlhost.exe" --components "$(winepath_of "$work/components")" --profile "$(winepath_of "$work/profile")" \
  --hidden --stdout --playlist-add "$music" --select 2..3 --context Plain --context "Probe/Dynamic/More/Inner" \
  --answer no --context Probe/Ask --context "Probe/Dialog..." --press "Context probe dialog|Cancel" \
  --select 4 --context Probe/Fails --context "Send to Nowhere/Default" --select 5..9 --context Plain --quit \
  >"$work/out.txt" 2>"$work/err.txt"
code=$?
tr -d '\r' <"$work/out.txt" >"$work/lines.txt"
cat "$work/lines.txt"
[ "$code" = 4 ] || fail "exit code $code, not 4"

on="on file://$music\\b.mp3 | file://$music\\Sub folder\\c.FLAC"
expected=(
  "Playlist Default: added 4 track(s)"
  "Selected tracks 2 to 3 of Default"
  "context probe: Plain $on"
  "context probe: Dynamic/More/Inner $on"
  "[message box] Context probe | 0x24 | Go on? -> no"
  "context probe: Ask answered no"
  "Pressed: Context probe dialog | Cancel"
  "context probe: Dialog... closed with Cancel"
  "Selected tracks 4 to 4 of Default"
  "Context menu command Probe/Fails failed: the probe's command failed on purpose"
  "No context menu command Send to Nowhere/Default for the selection"
  "--select 5..9: the playlist Default has 4 track(s)"
  "context probe: Plain on file://$music\\z.flac"
  "Configuration saved; components unloaded."
)
# The lines in this order, each after the one before.
after=0
for line in "${expected[@]}"; do
  n=$(tail -n +$((after + 1)) "$work/lines.txt" | grep -nxF -- "$line" | head -1 | cut -d: -f1)
  if [ -z "$n" ]; then fail "missing line (in order): $line"; else after=$((after + n)); fi
done

printf '%s\r\n' "$music\\A.wav" "$music\\b.mp3" "$music\\Sub folder\\c.FLAC" "$music\\z.flac" >"$work/expected.txt"
cmp "$work/expected.txt" "$work/profile/playlists/Default.txt" || fail "the saved playlist differs"

# A second run adds to the same playlist, read back from the profile; an empty folder
# adds nothing, a path that does not exist is an error.
"$wine_run" "$bin/vlhost.exe" --components "$(winepath_of "$work/components")" --profile "$(winepath_of "$work/profile")" \
  --hidden --stdout --playlist-add "$music\\b.mp3" --playlist-add "$music\\empty" --playlist-add "$music\\missing" \
  --select all --context Probe/Nested/Deep --quit >"$work/out2.txt" 2>&1
code=$?
tr -d '\r' <"$work/out2.txt" >"$work/lines2.txt"
cat "$work/lines2.txt"
[ "$code" = 4 ] || fail "second run: exit code $code, not 4"
for line in "Library items: 0; playlists: 1" "Playlist Default: added 1 track(s)" "No tracks to add in $music\\empty" \
            "Could not add tracks: no such file or folder: $music\\missing" "Selected tracks 1 to 5 of Default"; do
  grep -qxF -- "$line" "$work/lines2.txt" || fail "second run: missing line: $line"
done
grep -qxF -- "context probe: Deep on file://$music\\A.wav | file://$music\\b.mp3 | file://$music\\Sub folder\\c.FLAC | file://$music\\z.flac | file://$music\\b.mp3" \
  "$work/lines2.txt" || fail "second run: Deep did not run on all five tracks"
printf '%s\r\n' "$music\\b.mp3" >>"$work/expected.txt"
cmp "$work/expected.txt" "$work/profile/playlists/Default.txt" || fail "the playlist after the second run differs"

# Bad scripted arguments are refused before anything runs.
for args in "--select 0" "--select 3..2" "--select x" "--context" "--playlist-add"; do
  # shellcheck disable=SC2086
  "$wine_run" "$bin/vlhost.exe" $args >/dev/null 2>"$work/bad.txt"
  code=$?
  [ "$code" = 2 ] || fail "vlhost $args: exit code $code, not 2"
done
"$wine_run" "$bin/vlhost.exe" --help >"$work/help.txt" 2>&1
for option in --playlist-add --select --context; do
  grep -q -- "^  $option " "$work/help.txt" || fail "--help does not describe $option"
done
exit $failures
