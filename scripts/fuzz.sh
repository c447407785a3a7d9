#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz and runs each one
# briefly (FUZZ_SECONDS, 10 by default) from a seed corpus made here. Fails
# when a target finds a crash, a hang or a leak.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-10}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELMOOR_FUZZ=ON -DVELMOOR_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build/fuzz --target fuzz_gzip_header fuzz_vfs_scanf fuzz_saf_header

corpus=build/fuzz/corpus
rm -rf "$corpus"
mkdir -p "$corpus/gzip_header" "$corpus/vfs_scanf" "$corpus/saf_header" build/fuzz/artifacts

# gzip seeds: plain members from gzip itself, one with a name, and headers
# with every optional field written out by hand. The first byte is the read
# pattern.
seed_gzip() { { printf "$1"; cat; } > "$corpus/gzip_header/$2"; }
printf 'terrain heights\n%.0s' {1..50} | gzip -9 -n | seed_gzip '\x00' plain
printf 'named member' > build/fuzz/named.txt
gzip -c build/fuzz/named.txt | seed_gzip '\xa5' named
printf '\x1f\x8b\x08\x1e\0\0\0\0\0\x03\x04\0abcdname\0comment\0\xff\xff\x03\0' | seed_gzip '\x0f' all_fields
printf '\x1f\x8b\x08\x08\0\0\0\0\0\x03long nam' | seed_gzip '\x01' cut_name
printf '\x1f\x8b\x08\x20\0\0\0\0\0\x03' | seed_gzip '\x00' reserved_flag

# scanf seeds: the first byte picks the format.
seed_scanf() { printf "$1" > "$corpus/vfs_scanf/$2"; }
seed_scanf '\x00ct03 12 \nct03 -7 ' model
seed_scanf '\x01SOUNDTABLE 4 2\n' table
seed_scanf '\x02 [ 1.5 -2e3 .25 ] 7 8e-1 ' vector
seed_scanf '\x03abcdefghijklmnopqrstuvwxyz next' word
seed_scanf '\x06# comment line\n12\n#\n' comment
seed_scanf '\x07-12 0x1f 017 ff 70000' integers
seed_scanf '\x081e308 1e-4950 123456789012345678901234567890 .e5 -.' floats
seed_scanf '\x09abcdef' chars
seed_scanf '\x0ba-z]x-y rest\n' sets

# archive seeds: a good header, one with CR line ends and slash runs, and
# broken ones.
seed_saf() { printf "$1" > "$corpus/saf_header/$2"; }
seed_saf '5 x.png\n3 y.png\n-\nxxxxxyyy' two_members
seed_saf '  +2 tracks//a///b.png\r\n0 empty\r\n-\r\nbb' separators
seed_saf '3 a.txt\n-1 b.txt\n-\nabc' negative
seed_saf '4 a.txt\n-\nabc' past_end
seed_saf '3 a.txt\n' no_end

for target in gzip_header vfs_scanf saf_header; do
  echo "== fuzz_$target for ${seconds}s"
  build/fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -seed=1 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 "$corpus/$target" 2>&1 | tail -n 12
  test "${PIPESTATUS[0]}" -eq 0
done
