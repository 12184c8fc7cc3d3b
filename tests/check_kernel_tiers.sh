#!/usr/bin/env bash
# The engine's objects hold the instructions of a kernel tier wider than
# portable only in that tier's own file (kernels_<name>.cpp, the tiers as
# src/graphics/kernel_tiers.def lists them): any other object using a 256-
# or 512-bit register would run them on a processor without them, whatever
# the kernel table chose. Prints each object that does and fails.
# Usage: tests/check_kernel_tiers.sh OBJECTS_DIR
set -euo pipefail
dir="$1"
list="$(dirname "$0")/../src/graphics/kernel_tiers.def"
if [ ! -d "$dir" ]; then
    echo "check_kernel_tiers: no objects under $dir" >&2
    exit 1
fi
# The tiers' files, but for portable's, which must hold no wide
# instruction either.
tier_objects=()
while IFS= read -r name; do
    [ "$name" = portable ] || tier_objects+=("kernels_$name.cpp.o")
done < <(sed -n 's/^ZELTO_KERNEL_TIER(\([a-z0-9_]*\),.*/\1/p' "$list")
if [ "${#tier_objects[@]}" -eq 0 ]; then
    echo "check_kernel_tiers: no wide tiers in $list" >&2
    exit 1
fi
found=0
checked=0
while IFS= read -r -d '' object; do
    base="$(basename "$object")"
    skip=0
    for tier_object in "${tier_objects[@]}"; do
        [ "$base" = "$tier_object" ] && skip=1
    done
    [ "$skip" -eq 1 ] && continue
    checked=$((checked + 1))
    if objdump -d --no-show-raw-insn "$object" | grep -qE '%[yz]mm[0-9]'; then
        echo "check_kernel_tiers: $object uses AVX2 or AVX-512 registers outside the tier files" >&2
        found=1
    fi
done < <(find "$dir" -name '*.o' -print0)
if [ "$checked" -eq 0 ]; then
    echo "check_kernel_tiers: no objects under $dir" >&2
    exit 1
fi
exit "$found"
