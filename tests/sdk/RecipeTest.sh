#!/usr/bin/env bash
# The README's recipe for a new effect, followed word for word in an empty folder outside the tree:
# the block between the "new-effect recipe" markers of "Writing a plug-in" runs with SDK set to the
# installed SDK; the effect it builds then runs in the example host after the two examples, with its
# parameter set from the command line.
#   RecipeTest.sh <README.md> <installed SDK> <example_host.exe> <glprobe.exe>
# Exits 77 (skipped) on a driver without float textures, which the example effects keep their passes in.
set -euo pipefail
readme=$1 sdk=$2 host=$3 probe=$4
if wine "$probe" | grep -q '^missing:.* GL_ARB_texture_float'; then
    echo "skipped: the example effects need GL_ARB_texture_float, which the driver lacks"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sed -n '/<!-- new-effect recipe -->/,/<!-- end of the new-effect recipe -->/p' "$readme" |
    grep -E '^(    |$)' | sed 's/^    //' >"$work/recipe.sh"
[ -s "$work/recipe.sh" ] || { echo "no recipe found in $readme" >&2; exit 1; }

(cd "$work" && SDK=$sdk bash -e recipe.sh >"$work/build.log" 2>&1) || { cat "$work/build.log"; exit 1; }
effect=$(find "$work" -name 'Tint.dll' | head -n 1)
[ -n "$effect" ] || { echo "the recipe built no Tint.dll" >&2; cat "$work/build.log"; exit 1; }

wine "$host" --size 32x24 --frames 2 --clips 2 --effects "GaussianBlur,ColourGrade,$(winepath -w "$effect")" \
    --param Tint.red=0.5 --out "$(winepath -w "$work/out")"
header=$(head -n 1 "$work/out/frames.csv" | tr -d '\r')
column=$(tr ',' '\n' <<<"$header" | grep -nx 'Tint.red' | cut -d: -f1)
[ -n "$column" ] || { echo "frames.csv has no Tint.red column: $header" >&2; exit 1; }
values=$(tail -n +2 "$work/out/frames.csv" | cut -d, -f"$column" | sort -u | tr -d '\r')
[ "$values" = "0.5" ] || { echo "Tint.red was not 0.5 in every frame: $values" >&2; exit 1; }
echo "the README's recipe built Tint.dll, and the host ran it with Tint.red=0.5"
