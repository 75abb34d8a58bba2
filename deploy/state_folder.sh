# shellcheck shell=bash
# Sourced by the deployment scripts: the check of a state folder (where a script keeps
# its settings, process ids, logs, the database and its password) before anything is
# read from it or written to it.
#
# A folder another account could write to could hold a settings file that the script
# would run as shell code, or a planted password file or process id. So a state folder
# must be owned by the caller (or by EXTRA_OWNER, the database's own account when root
# runs it) and writable by nobody else; a missing one is created, 0700.
#
#   require_private_folder SCRIPT DIR [EXTRA_OWNER]
# Exits with status 1 and says why when DIR does not qualify.
require_private_folder() {
  local script=$1 dir=$2 extra_owner=${3:-} owner mode me allowed
  if [ ! -e "$dir" ] && [ ! -L "$dir" ]; then
    # shellcheck disable=SC2174 # the mode is for the state folder alone, not its parents
    mkdir -p -m 0700 -- "$dir" || {
      echo "$script: cannot create the state folder $dir" >&2
      exit 1
    }
  fi
  if [ -L "$dir" ] || [ ! -d "$dir" ]; then
    echo "$script: refusing the state folder $dir: not a folder (a symbolic link or a file)" >&2
    exit 1
  fi
  owner=$(stat -c %u -- "$dir") mode=$(stat -c %a -- "$dir") me=$(id -u)
  allowed=$me
  if [ -n "$extra_owner" ] && id -u "$extra_owner" >/dev/null 2>&1; then allowed="$me $(id -u "$extra_owner")"; fi
  if [[ " $allowed " != *" $owner "* ]]; then
    echo "$script: refusing the state folder $dir: owned by user $owner, not by you ($me)" >&2
    exit 1
  fi
  if (((8#$mode & 8#022) != 0)); then
    echo "$script: refusing the state folder $dir: writable by group or others (mode $mode; chmod go-w it)" >&2
    exit 1
  fi
}
