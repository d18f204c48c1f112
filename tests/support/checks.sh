# Shared by the shell tests: counted checks, waiting for a condition, and the
# screen's expected banner.
passed=0
failed=0

# Ends a test that cannot run here, with its reason; ctest counts it as
# skipped (SKIP_RETURN_CODE 77), and tests/run_all.sh lists the reason.
skip() {
  echo "skipped: $1"
  exit 77
}

# Skips the test unless every tool named is installed.
needs() {
  for tool in "$@"; do command -v "$tool" > /dev/null || skip "$tool is not installed"; done
}

check() {  # what, expected, actual
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | head -40
  fi
}

# Waits until the condition holds, for $waitSeconds (default twenty) at most.
waitFor() {
  for _ in $(seq $((${waitSeconds:-20} * 20))); do eval "$1" && return 0; sleep 0.05; done
  echo "timed out waiting for: $1"
  return 1
}

# Whether the process whose number is in file $1 sleeps in poll(2): the
# kernel's name for that place differs between its versions.
inPoll() {
  case $(cat "/proc/$(cat "$1" 2>/dev/null)/wchan" 2>/dev/null) in
    do_sys_poll | poll_schedule_timeout*) return 0 ;;
    *) return 1 ;;
  esac
}

# Presses a key in tmux session $1 (tm is the test's own) until the run's
# status is in file $2: a key that comes during the pause before the key wait
# is discarded, so no single key is timed to come after it.
pressUntilEnded() { waitFor "tm send-keys -t '$1' x; [ -s '$2' ]"; }

# Rows 1 to 7 of the screen.
banner() {
  printf '%24s%s\n' '' '********   QUILLMAR   ********' '' 'Splits ORNAVEL bound PRG files'
  echo
  printf '%13s%s\n' '' 'Extracts individual procedures from multi-procedure' '' \
    'file (created by ORNAVEL) to separate program files'
  printf '\n\n'
}

# Fills a screen's listing of $1 rows up to 25 rows.
rows() { cat; yes '' | head -n $((25 - $1)); }

# The closing line, and the status.
summary() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
