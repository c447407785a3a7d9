#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz and runs each one
# for a fixed number of runs from a seed corpus made here. Fails
# when a target finds a crash, a hang or a leak.
set -euo pipefail
cd "$(dirname "$0")/.."
cap_seconds=${FUZZ_CAP_SECONDS:-120}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELMOOR_FUZZ=ON -DVELMOOR_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build/fuzz --target fuzz_gzip_header fuzz_vfs_scanf fuzz_saf_header fuzz_image_readers fuzz_wq_model fuzz_net_intake

corpus=build/fuzz/corpus
rm -rf "$corpus"
mkdir -p "$corpus/gzip_header" "$corpus/vfs_scanf" "$corpus/saf_header" "$corpus/image_readers" "$corpus/wq_model" \
  "$corpus/net_intake" \
  build/fuzz/artifacts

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

# image seeds: the first byte picks the reader (0 PNG, 1 16-bit grey PNG,
# 2 and 3 the RGBA and RGB loaders, 4 PGM, 5 and 6 W6 and W7 after their
# token, 7 and 8 P3 and P6 after theirs).
seed_image() { printf "$1" > "$corpus/image_readers/$2"; }
seed_image '\x00\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x03\x00\x00\x00\xc3\xfc\x8f\xb8\x00\x00\x00\x06\x50\x4c\x54\x45\x0a\x14\x1e\x28\x32\x3c\xd5\x1b\xb4\xe9\x00\x00\x00\x02\x74\x52\x4e\x53\x00\xc8\xe3\x2c\x87\xba\x00\x00\x00\x0b\x49\x44\x41\x54\x78\x9c\x63\x60\x60\x04\x00\x00\x04\x00\x02\xbf\x7a\x3f\x4a\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82' palette_trns
seed_image '\x01\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x08\x00\x00\x00\x01\x01\x00\x00\x00\x00\xcb\x7b\xd2\xee\x00\x00\x00\x0a\x49\x44\x41\x54\x78\x9c\x63\x68\x04\x00\x00\x83\x00\x82\x74\x97\x0b\x2d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82' grey1
seed_image '\x02\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x10\x06\x00\x00\x00\x4f\x85\x18\xca\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\x60\x64\x62\x66\x61\x65\x63\xe7\x00\x00\x00\x81\x00\x25\x98\x75\xd0\x9f\x00\x00\x00\x17\x74\x45\x58\x74\x43\x6f\x6d\x6d\x65\x6e\x74\x00\x5b\x6d\x69\x70\x5f\x6d\x61\x78\x5f\x61\x6c\x70\x68\x61\x5d\x03\x31\x88\xc1\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82' rgba16
seed_image '\x03\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x03\x08\x02\x00\x00\x00\x36\x88\x49\xd6\x00\x00\x00\x14\x74\x45\x58\x74\x43\x6f\x6d\x6d\x65\x6e\x74\x00\x5b\x6d\x69\x70\x5f\x63\x75\x73\x74\x6f\x6d\x5d\x71\x00\x94\x8a\x00\x00\x00\x0b\x49\x44\x41\x54\x78\x9c\x63\x60\xc0\x02\x00\x00\x15\x00\x01\xaa\x65\x97\xc4\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82' custom_mip
seed_image '\x03W7\n# c\n2 1\n\x01\x02\x03\x04\x05\x06\x07\x08' w7_by_name
seed_image '\x04P5\n# shadow\n2 1\n255\n\x01\x02' pgm
seed_image '\x05 # c\n2 1\n\x0a\x0a\x0a\x00\x00\x00' w6
seed_image '\x06 1 1\n\x01\x02\x03\x04' w7
seed_image '\x07 1 1\n# c\n15 1 2 3' p3
seed_image '\x08 2 1\n255\n\x01\x02\x03\x04\x05\x06' p6

# model seeds: each header form, bones past four influences, bad triangles.
seed_wq() { printf "$1" > "$corpus/wq_model/$2"; }
seed_wq '3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n' headerless
seed_wq 'WQ1\n-1 0.5 1 1 1 3 2\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n0 0 3\n8 1 1 1 1 1 0\n0 0 0 0 0 1 0 0\n' two_parts
seed_wq 'WQ2 5 rider\n32 1 1 1 1 2 1\n0 0 0 0 1 0 0 0 .5 .4 .3 .2 .1\n1 1 1 0 1 0 1 1 0 0 0 0 0\n0 1 -1\n' bones
seed_wq 'WQ3\n' bad_version

# datagram seeds: the first byte is the settings (bit 0 the simulated link,
# the rest its loss), then records of a 2-byte length (top bit: from a
# stranger) and the datagram.
seed_net() { printf "$1" > "$corpus/net_intake/$2"; }
seed_net '\x00\x07\x00\x11\x02\x00\x00\x00\x13c\x07\x00\x11\x01\x00\x00\x00\x13b\x07\x00\x11\x00\x00\x00\x00\x13a' reordered
seed_net '\x00\x07\x00\x11\x00\x00\x00\x00\x13a\x07\x00\x11\x00\x00\x00\x00\x13a\x05\x00\x12\x00\x00\x00\x00\x05\x00\x12\x01\x00\x00\x00' duplicate_and_acks
seed_net '\x00\x06\x00\x11\xff\xff\xff\x7f\x13\x06\x00\x11\x00\x01\x00\x00\x13\x04\x00\x11\x00\x00\x00\x00\x00' far_ahead_and_short
seed_net '\x15\x03\x00\x02\x01\x02\x02\x80\x05\x01\x04\x00\x0b\x01\x02\x03\x01\x00\x1a' lossy_link_and_stranger
{ printf '\x00\x00\x04'; head -c 1024 /dev/zero | tr '\0' '\021'; printf '\x02\x00\x05a'; } > "$corpus/net_intake/long_datagram"

# A fixed seed and a fixed number of runs make each step repeat exactly, so
# what passes here passes on every machine; the time cap only guards against
# a very slow one.
run_target() {
  local target=$1 runs=$2
  echo "== fuzz_$target for $runs runs"
  build/fuzz/fuzz/fuzz_$target -runs="$runs" -max_total_time="$cap_seconds" -seed=1 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 "$corpus/$target" 2>&1 | tail -n 12
  test "${PIPESTATUS[0]}" -eq 0
}
run_target gzip_header 400000
run_target vfs_scanf 150000
run_target saf_header 300000
run_target image_readers 30000
run_target wq_model 400000
run_target net_intake 100000
