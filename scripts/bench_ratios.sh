#!/usr/bin/env bash
# The speed figures docs/performance.md quotes: every benchmark case against its
# reference, the two run in one process as Google Benchmark's interleaved
# repetitions (each repetition of each in a random order), so both sides of
# a ratio see the same machine load. For each pair it prints the median of
# the per-repetition ratios (case / reference, CPU time), their quartiles,
# and the goal where there is one. Exits 1 when a pair fails to run (for
# instance when a reference no longer draws the same picture); a ratio over
# its goal is printed as such but does not fail the script: figures from a
# loaded machine are reported, not judged.
# Usage: scripts/bench_ratios.sh [build dir, default build] [repetitions, default 31]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
repetitions="${2:-31}"
bench="$build/zelto_bench"
if [ ! -x "$bench" ]; then
    echo "bench_ratios: no benchmark binary under $build" >&2
    exit 1
fi

# case | reference | goal (empty: no worse than before, no figure to meet)
pairs=(
    "BM_Print2000GlyphsAgainstRowMasks|BM_RowMaskReference2000Glyphs|1.0"
    "BM_Print2000Glyphs|BM_Sprites2000Cells|0.6"
    "BM_PrintLineOf100000Characters|BM_PrintLineOf1000Characters|1.5"
    "BM_spr_2000_keyed_8x8_against_sse|BM_spr_2000_keyed_8x8_sse_reference|1.5"
    "BM_spr_2000_keyed_8x8_against_avx2|BM_spr_2000_keyed_8x8_avx2_reference|1.4"
    "BM_spr_2000_keyed_8x8|BM_sdl_colour_key_2000_8x8|0.35"
    "BM_MillionPokes|BM_MillionRawPokes|1.3"
    "BM_MillionPgets|BM_MillionRawPgets|1.3"
    "BM_MillionPokes|BM_MillionRawCalls|"
    "BM_MillionPgets|BM_MillionRawCallsPgetArguments|"
    "BM_sspr_2000_keyed_13x11|BM_sdl_colour_key_2000_13x11|"
    "BM_aspr_200_turned_scaled_16x16|BM_aspr_200_turned_scaled_16x16_before|"
    "BM_line_500_about_20px|BM_line_500_about_20px_before|"
    "BM_gif_writer|BM_reference_giflib|"
    "BM_MixOneSecondOf16BusyChannels|BM_ReferenceSumOf16Streams|"
    "BM_convert_10s_44100_stereo|BM_sdl_stream_10s_44100_stereo|"
    "BM_present_screen_into_texture|BM_reference_one_table|"
    "BM_span_plain/1|BM_memset_rows/1|"
    "BM_read_endless_file|BM_read_endless_file_reference|1.5"
    # Each tier's kernels against the next narrower form's on their case
    # (argument 0: the widest the processor has, 1: AVX2 at most, 2:
    # portable): a kernel stays only where it is at least 1.3 times as fast
    # (ratio 0.77 or less). On a processor without AVX-512, 0 and 1 are the
    # same kernels and their ratios say nothing.
    "BM_spr_2000_keyed_8x8_tier/1|BM_spr_2000_keyed_8x8_tier/2|0.77"
    "BM_sspr_2000_keyed_72x20_tier/1|BM_sspr_2000_keyed_72x20_tier/2|0.77"
    "BM_sspr_2000_keyed_72x20_tier/0|BM_sspr_2000_keyed_72x20_tier/1|0.77"
    "BM_span_pattern_tier/1|BM_span_pattern_tier/2|0.77"
    "BM_span_map_blend_tier/1|BM_span_map_blend_tier/2|0.77"
    "BM_span_map_blend_tier/0|BM_span_map_blend_tier/1|0.77"
    "BM_ink_under_bits_2000_20x24_tier/1|BM_ink_under_bits_2000_20x24_tier/2|0.77"
    "BM_ink_under_bits_2000_20x24_tier/0|BM_ink_under_bits_2000_20x24_tier/1|0.77"
    "BM_Print2000Glyphs_tier/1|BM_Print2000Glyphs_tier/2|0.77"
    "BM_ink_under_glyphs_2000_7x7_tier/0|BM_ink_under_glyphs_2000_7x7_tier/1|0.77"
    "BM_lookup_bytes_480x270_tier/1|BM_lookup_bytes_480x270_tier/2|0.77"
    "BM_lookup_bytes_480x270_tier/0|BM_lookup_bytes_480x270_tier/1|0.77"
    "BM_convert_indices_480x270_tier/0|BM_convert_indices_480x270_tier/1|0.77"
)

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors, $repetitions repetitions"
printf '%-36s %-40s %7s %17s %6s\n' "case" "reference" "median" "quartiles" "goal"
failed=0
for pair in "${pairs[@]}"; do
    IFS='|' read -r case reference goal <<<"$pair"
    json="$out/pair.json"
    # Names are matched whole; a slash in a name is a literal one.
    if ! "$bench" --benchmark_filter="^(${case}|${reference})\$" --benchmark_repetitions="$repetitions" \
        --benchmark_enable_random_interleaving=true --benchmark_min_time=0.05 \
        --benchmark_out="$json" --benchmark_out_format=json >/dev/null 2>&1; then
        echo "bench_ratios: $case against $reference did not run" >&2
        failed=1
        continue
    fi
    if ! python3 - "$json" "$case" "$reference" "$goal" <<'PY'; then
import json
import statistics
import sys

path, case, reference, goal = sys.argv[1:5]
runs = {case: {}, reference: {}}
labels = {case: set(), reference: set()}
errors = []
for b in json.load(open(path))["benchmarks"]:
    if b.get("run_type") != "iteration" or b["name"] not in runs:
        continue
    if b.get("error_occurred"):
        errors.append(b["name"] + ": " + b.get("error_message", ""))
        continue
    runs[b["name"]][b.get("repetition_index", 0)] = b["cpu_time"]
    labels[b["name"]].add(b.get("label", ""))
if errors:
    print("bench_ratios: " + "; ".join(sorted(set(errors))), file=sys.stderr)
    sys.exit(1)
both = sorted(set(runs[case]) & set(runs[reference]))
if not both:
    print(f"bench_ratios: no repetitions of {case} and {reference}", file=sys.stderr)
    sys.exit(1)
ratios = sorted(runs[case][i] / runs[reference][i] for i in both)
median = statistics.median(ratios)
if len(ratios) >= 4:
    q1, _, q3 = statistics.quantiles(ratios, n=4)
else:
    q1, q3 = ratios[0], ratios[-1]
verdict = ""
tiers = labels[case] | labels[reference]
if labels[case] and labels[case] == labels[reference] and "" not in tiers:
    # Both sides drew with the same tier's kernels: this processor lacks the
    # wider one, and the ratio says nothing about it.
    verdict = "same kernels here (" + ", ".join(sorted(tiers)) + ")"
elif goal:
    verdict = f"<= {goal}" + ("" if median <= float(goal) else "  MISSED")
print(f"{case:<36} {reference:<40} {median:7.2f} {q1:8.2f} - {q3:6.2f} {verdict}")
PY
        failed=1
    fi
done
exit "$failed"
