# Shell helpers of scripts/fuzz-ci and scripts/fuzz (sourced, not run).

# The lines of fuzz/targets.list that name a target, optionally only those
# listed in $1 (names separated by spaces or commas).
fuzz_target_lines() {
  local wanted=${1:-} line name
  while read -r line; do
    [[ $line =~ ^[a-z] ]] || continue
    name=${line%% *}
    if [ -n "$wanted" ] && [[ " ${wanted//,/ } " != *" $name "* ]]; then continue; fi
    echo "$line"
  done < "$fuzz_root/fuzz/targets.list"
}

# fuzz_dictionary OUT_FILE "cfb,pcblib": the dictionaries joined into one.
fuzz_dictionary() {
  local out=$1 d
  : > "$out"
  for d in ${2//,/ }; do cat "$fuzz_root/fuzz/dict/$d.dict" >> "$out"; done
}

# fuzz_seed_dirs SEEDS_DIR "schlib,pcblib": the seed folders of the families.
fuzz_seed_dirs() {
  local f
  for f in ${2//,/ }; do echo "$1/$f"; done
}

# fuzz_write_seeds BUILD_DIR OUT_DIR: the seed families, with the shared
# corpus when it is there.
fuzz_write_seeds() {
  rm -rf "$2"
  mkdir -p "$2"
  "$1/fuzz/pinmorph_fuzz_seeds" "$2" "$fuzz_root" "$fuzz_root/../shared/corpus"
}

# The coverage a libFuzzer log shows when the seeds are loaded ("INITED")
# and at its last status line, as "cov N ft M".
fuzz_start_coverage() {
  grep -m1 -E '^#[0-9]+[[:space:]]+INITED' "$1" | sed -nE 's/.*cov: ([0-9]+) ft: ([0-9]+).*/cov \1 ft \2/p'
}
fuzz_end_coverage() {
  grep -E '^#[0-9]+[[:space:]]+(INITED|NEW|REDUCE|pulse|DONE|RELOAD)' "$1" | tail -n1 |
    sed -nE 's/.*cov: ([0-9]+) ft: ([0-9]+).*/cov \1 ft \2/p'
}
# fuzz_stat LOG NAME: the last value of libFuzzer's final statistic NAME.
fuzz_stat() {
  sed -nE "s/^stat::$2:[[:space:]]*([0-9]+)/\\1/p" "$1" | tail -n1
}
fuzz_executions() { fuzz_stat "$1" number_of_executed_units; }

# fuzz_cpu_seconds PID: the CPU time a running process has used, in whole
# seconds.
fuzz_cpu_seconds() {
  local ticks
  ticks=$(awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
  echo $((ticks / $(getconf CLK_TCK)))
}
