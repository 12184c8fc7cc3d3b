# Sourced by setup.sh and play.sh: steps whose whole output goes to the log
# named by $step_log, with the log's end shown when one fails.

# Says which step failed, shows the end of the log, and stops.
fail_with_log() {
  echo "Failed: $*" >&2
  echo "The last lines of $step_log:" >&2
  tail -n 25 "$step_log" >&2
  exit 1
}

# Runs one step with its output in the log.
logged() {
  "$@" >>"$step_log" 2>&1 || fail_with_log "$@"
}
