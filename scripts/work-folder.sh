# Sourced by the scripts that serve emulated tokens in a folder of their own:
#   work=$(work_folder kv520-demo)
# makes a private (0700) folder NAME.XXXXXX for the run and prints its path: in $TMPDIR
# (else /tmp), unless the socket of a token served in it (<folder>/run/kvtoken-127.sock)
# would be longer than the 288 bytes the device library keeps of a device path, so that no
# program of the kit would find the token; then in /tmp, which every user may write in.
work_folder() {
  local LC_ALL=C  # lengths in bytes
  local base=${TMPDIR:-/tmp}
  local socket="$base/$1.XXXXXX/run/kvtoken-127.sock"
  [ "${#socket}" -le 288 ] || base=/tmp
  mktemp -d "$base/$1.XXXXXX"
}
