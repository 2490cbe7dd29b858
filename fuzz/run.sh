#!/bin/bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for the
# given number of seconds, one at a time. Exits non-zero on any finding; the
# failing inputs are kept in build-fuzz/findings/<target>/.
#
#   bash fuzz/run.sh SECONDS [TARGET...]
#
# FUZZ_CORPUS_DIR, when set, keeps the corpus the runs grow in that directory
# (one subdirectory per target) from one invocation to the next.
set -euo pipefail
seconds=${1:?usage: fuzz/run.sh SECONDS-PER-TARGET [TARGET...]}
shift
cd "$(dirname "$0")/.."
root=$PWD
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_config_store fuzz_user_codec fuzz_key_decoder fuzz_program)

# clang with its libFuzzer runtime; a fresh machine may have neither.
fuzzer_runtime() {
    local lib
    lib=$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null) || return 1
    [ -f "$lib" ]
}
if ! command -v clang++ >/dev/null || ! fuzzer_runtime; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-14-dev >/dev/null
    fi
    fuzzer_runtime || { echo "fuzz/run.sh: clang++ with libFuzzer is needed" >&2; exit 1; }
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVARNOSET_FUZZ=ON \
    -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target fuzz_targets

# Scratch files live in memory where the machine has it to spare.
base=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
work=$(mktemp -d "$base/varnoset-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

max_len() {
    case $1 in
        fuzz_program) echo 8192 ;;
        fuzz_key_decoder) echo 2048 ;;
        *) echo 4096 ;;
    esac
}
dictionary() {
    case $1 in
        fuzz_config_store | fuzz_user_codec | fuzz_program) echo "$root/fuzz/config.dict" ;;
        fuzz_key_decoder) echo "$root/fuzz/keys.dict" ;;
    esac
}

failed=()
for target in "${targets[@]}"; do
    corpus=${FUZZ_CORPUS_DIR:+$FUZZ_CORPUS_DIR/$target}
    corpus=${corpus:-$work/corpus/$target}
    findings=$root/build-fuzz/findings/$target
    mkdir -p "$corpus" "$findings" "$work/tmp/$target"
    echo "== $target: $seconds s"
    status=0
    TMPDIR=$work/tmp/$target "$root/build-fuzz/fuzz/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$target")" \
        -dict="$(dictionary "$target")" -artifact_prefix="$findings/" -print_final_stats=1 \
        "$corpus" "$root/fuzz/corpus/$target" 2>"$work/$target.log" || status=$?
    grep -E '(DONE|Done) |new_units_added|slowest_unit|peak_rss' "$work/$target.log" || true
    if [ "$status" != 0 ]; then
        echo "== $target: FINDING (exit $status), input kept in build-fuzz/findings/$target/"
        grep -E '^==|ERROR|SUMMARY|fuzz check failed|#[0-9]+ 0x' "$work/$target.log" | head -n 40 || true
        failed+=("$target")
    fi
    rm -rf "$work/tmp/$target"
done

# The closing line names how many targets ran clean and how many found something.
[ ${#failed[@]} -eq 0 ] || echo "findings in ${failed[*]}"
echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
