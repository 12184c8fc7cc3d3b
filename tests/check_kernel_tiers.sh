#!/usr/bin/env bash
# The engine's objects hold AVX2 and AVX-512 instructions only in the files
# of those kernel tiers (kernels_avx2.cpp, kernels_avx512.cpp): any other
# object using a 256- or 512-bit register would run them on a processor
# without them, whatever the kernel table chose. Prints each object that
# does and fails.
# Usage: tests/check_kernel_tiers.sh OBJECTS_DIR
set -euo pipefail
dir="$1"
if [ ! -d "$dir" ]; then
    echo "check_kernel_tiers: no objects under $dir" >&2
    exit 1
fi
found=0
checked=0
while IFS= read -r -d '' object; do
    case "$(basename "$object")" in
    kernels_avx2.cpp.o | kernels_avx512.cpp.o) continue ;;
    esac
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
