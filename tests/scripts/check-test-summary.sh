#!/usr/bin/env bash
# Checks the verdict of the test command (scripts/test) in a scratch copy of
# the scripts, with stand-ins for the tools it calls: cmake (the builds),
# ctest (a stage's tests, with the counts a case asks for), dpkg-query
# (every package installed) and the three fuzzers (their executions, and a
# crash when a case asks for one). fuzz/run-bounded is the real one.
#
#   check-test-summary.sh SOURCE_DIR
#
# For each case: the exit status, and the last three lines, which must be
# the summary line alone on its line ("N passed, M failed"), the fuzzing
# result and the sanitizer result; a fuzzing failure keeps its log and
# prints its last lines, a pass removes it.
set -euo pipefail

source_dir=${1:?usage: check-test-summary.sh SOURCE_DIR}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

tree=$scratch/tree
mkdir -p "$tree/scripts" "$tree/fuzz/corpus" "$tree/build-fuzz/fuzz" "$scratch/bin"
cp "$source_dir/scripts/test" "$source_dir/scripts/common.sh" "$tree/scripts/"
cp "$source_dir/fuzz/run-bounded" "$tree/fuzz/"

# cmake: configuring passes; building the preset named in $FAIL_BUILD fails.
cat >"$scratch/bin/cmake" <<'STUB'
#!/usr/bin/env bash
[ "$1" = --build ] && [ "$3" = "${FAIL_BUILD:-}" ] && { echo "ninja: build stopped" >&2; exit 1; }
exit 0
STUB
# ctest --preset P: the counts in $CTEST_P ("PASSED FAILED"), as CTest
# prints them, failing when a test failed.
cat >"$scratch/bin/ctest" <<'STUB'
#!/usr/bin/env bash
var=CTEST_$2
read -r ok bad <<<"${!var}"
total=$((ok + bad))
echo "1/$total Test #1: some.test ...   Passed    0.01 sec"
echo
echo "$((ok * 100 / total))% tests passed, $bad tests failed out of $total"
[ "$bad" -eq 0 ]
STUB
cat >"$scratch/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
echo "install ok installed"
STUB
# A fuzzer: a line of noise, the final statistics, and a crash when its
# name is $CRASH.
cat >"$tree/build-fuzz/fuzz/quorbel-memory-fuzzer" <<'STUB'
#!/usr/bin/env bash
name=$(basename "$0")
echo "#1024 pulse cov: 300 ft: 900 corp: 20/1Kb exec/s: 5000"
if [ "$name" = "${CRASH:-}" ]; then
  echo "==1== ERROR: libFuzzer: deadly signal in $name"
  exit 77
fi
[ "$name" = quorbel-memory-fuzzer ] && echo "stat::number_of_executed_units: 250000" || echo "stat::number_of_executed_units: 4000"
echo "stat::peak_rss_mb: 50"
STUB
cp "$tree/build-fuzz/fuzz/quorbel-memory-fuzzer" "$tree/build-fuzz/fuzz/quorbel-fuzzer"
cp "$tree/build-fuzz/fuzz/quorbel-memory-fuzzer" "$tree/build-fuzz/fuzz/capture-decode-fuzzer"
chmod +x "$scratch"/bin/* "$tree"/scripts/test "$tree"/fuzz/run-bounded "$tree"/build-fuzz/fuzz/*

# name | normal counts | sanitizer counts | build that fails | fuzzer that crashes | status | the last three lines
cases=(
  "all pass|40 0|25 0|||0|66 passed, 0 failed|fuzzing: 258000 executions, no crash, no sanitizer report|sanitizers: 25 passed, 0 failed, no sanitizer report"
  "a normal test fails|38 2|25 0|||1|38 passed, 2 failed|fuzzing: not run (an earlier stage failed)|sanitizers: not run (an earlier stage failed)"
  "the normal build fails|40 0|25 0|normal||1|0 passed, 1 failed|fuzzing: not run (an earlier stage failed)|sanitizers: not run (an earlier stage failed)"
  "the pty fuzzer crashes|40 0|25 0||quorbel-fuzzer|1|40 passed, 1 failed|fuzzing: FAILED after 250000 executions (status 77; the log is kept: build-fuzz/fuzz.log)|sanitizers: not run (an earlier stage failed)"
  "a sanitizer test fails|40 0|24 1|||1|65 passed, 1 failed|fuzzing: 258000 executions, no crash, no sanitizer report|sanitizers: 24 passed, 1 failed"
)

for row in "${cases[@]}"; do
  IFS='|' read -r name normal sanitizers fail_build crash want_status l1 l2 l3 <<<"$row"
  rm -f "$tree/build-fuzz/fuzz.log"
  status=0
  out=$(PATH="$scratch/bin:$PATH" CTEST_normal=$normal CTEST_sanitizers=$sanitizers \
    FAIL_BUILD=$fail_build CRASH=$crash timeout 60 "$tree/scripts/test" 2>&1) || status=$?
  [ "$status" -eq 0 ] && got_status=0 || got_status=1
  [ "$got_status" = "$want_status" ] || fail "$name: exit status $status${out:+; output:}
$out"
  want=$(printf '%s\n%s\n%s' "$l1" "$l2" "$l3")
  got=$(tail -n 3 <<<"$out")
  [ "$got" = "$want" ] || fail "$name: the run ends with
$got
instead of
$want"
  [ "$(grep -Exc '[0-9]+ passed, [0-9]+ failed' <<<"$out")" -eq 1 ] ||
    fail "$name: not exactly one summary line in
$out"
  # The fuzzers' lines stay in the log, out of the console, unless they failed.
  if [ -n "$crash" ]; then
    [ -f "$tree/build-fuzz/fuzz.log" ] || fail "$name: the fuzzing log was not kept"
    grep -q "deadly signal in $crash" <<<"$out" || fail "$name: the log's last lines were not printed"
  else
    [ ! -e "$tree/build-fuzz/fuzz.log" ] || fail "$name: the fuzzing log was left behind"
    ! grep -q 'pulse cov' <<<"$out" || fail "$name: fuzzer output on the console"
  fi
  echo "$name: ok"
done
