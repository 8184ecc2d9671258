# Sourced by the test scripts. processor_time_line TEXT prints "TEXT took N s
# of processor time": N is the user and system time of every process this
# shell waited for since the last such line (or since it started).
processor_time_done=0
processor_time_file=$(mktemp)
processor_time_line() {
  local now
  times >"$processor_time_file"  # in this shell: a command substitution would time its own subshell
  now=$(awk 'NR == 2 { t = 0; for (i = 1; i <= 2; ++i) { split($i, p, "m"); t += p[1] * 60 + p[2] } printf "%d", t }' \
    "$processor_time_file")
  echo "$1 took $((now - processor_time_done)) s of processor time"
  processor_time_done=$now
}
