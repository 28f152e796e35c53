#!/usr/bin/env bash
# Recipes of the README, followed word for word in an empty folder outside the tree: the blocks between
# the "<name> recipe" markers of "Writing a plug-in" run one after the other, each from that folder,
# with SDK set to the installed SDK; every effect they should have built then runs in the example host
# after the two examples, with its parameter set from the command line. With --only-imports, each
# effect must import no DLL but those named (a DLL without a C runtime imports none of one).
#   RecipeTest.sh [--only-imports "A.dll B.dll"] <README.md> <installed SDK> <example_host.exe> <glprobe.exe>
#                 <recipe>[,<recipe>...] <effect DLL, relative to the folder>...
# OBJDUMP names the objdump that reads the imports. Exits 77 (skipped) on a driver without float
# textures, which the example effects keep their passes in.
set -euo pipefail
allowed=
if [ "$1" = --only-imports ]; then
    allowed=$2
    shift 2
fi
readme=$1 sdk=$2 host=$3 probe=$4 recipes=$5
shift 5
if wine "$probe" | grep -q '^missing:.* GL_ARB_texture_float'; then
    echo "skipped: the example effects need GL_ARB_texture_float, which the driver lacks"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for recipe in ${recipes//,/ }; do
    sed -n "/<!-- $recipe recipe -->/,/<!-- end of the $recipe recipe -->/p" "$readme" |
        grep -E '^(    |$)' | sed 's/^    //' >"$work/$recipe.sh"
    [ -s "$work/$recipe.sh" ] || { echo "no $recipe recipe found in $readme" >&2; exit 1; }
    (cd "$work" && SDK=$sdk bash -e "$recipe.sh" >"$work/build.log" 2>&1) ||
        { echo "the $recipe recipe failed:" >&2; cat "$work/build.log"; exit 1; }
done

for effect in "$@"; do
    [ -f "$work/$effect" ] || { echo "the recipes built no $effect" >&2; exit 1; }
    if [ -n "$allowed" ]; then
        imports=$("${OBJDUMP:-objdump}" -p "$work/$effect" | sed -n 's/^[[:space:]]*DLL Name: //p')
        for dll in $imports; do
            [[ " $allowed " == *" $dll "* ]] || { echo "$effect imports $dll (only $allowed may be)" >&2; exit 1; }
        done
    fi
    out=$work/out/${effect//\//_}
    wine "$host" --size 32x24 --frames 2 --clips 2 --effects "GaussianBlur,ColourGrade,$(winepath -w "$work/$effect")" \
        --param Tint.red=0.5 --out "$(winepath -w "$out")"
    header=$(head -n 1 "$out/frames.csv" | tr -d '\r')
    column=$(tr ',' '\n' <<<"$header" | grep -nx 'Tint.red' | cut -d: -f1)
    [ -n "$column" ] || { echo "frames.csv has no Tint.red column: $header" >&2; exit 1; }
    values=$(tail -n +2 "$out/frames.csv" | cut -d, -f"$column" | sort -u | tr -d '\r')
    [ "$values" = "0.5" ] || { echo "Tint.red was not 0.5 in every frame with $effect: $values" >&2; exit 1; }
    echo "the README's recipes built $effect, and the host ran it with Tint.red=0.5"
done
