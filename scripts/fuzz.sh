#!/usr/bin/env bash
# Runs each libFuzzer target of the sanitizer build (scripts/build.sh asan,
# which builds them when they are missing) for a fixed number of runs from a
# seed corpus made here, in build/fuzz. Fails when a target finds a crash, a
# hang or a leak.
set -euo pipefail
cd "$(dirname "$0")/.."
cap_seconds=${FUZZ_CAP_SECONDS:-120}
targets="gzip_header vfs_scanf saf_header image_readers wq_model scrambled font_cells terrain_files shape_file
  engine_sound settings_files track_objects textures net_intake lines_file edinfo script_text demo_file
  console_line net_connection net_messages series_files"
scripts/build.sh asan $(for t in $targets; do printf 'fuzz_%s ' "$t"; done)

corpus=build/fuzz/corpus
rm -rf "$corpus"
for t in $targets; do mkdir -p "$corpus/$t"; done
mkdir -p build/fuzz/artifacts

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

# A seed file of a target: printf text into the corpus.
seed() { printf -- "$2" > "$corpus/$1/$3"; }

# Scrambled-file seeds: the first byte picks key text (0), raw scrambled
# data (1), gzip in scrambled data (2) or blocks after a good header (3).
seed scrambled '\x00# key\nmodulus c0ffee00112233445566778899aabbccddeeff00112233445566778899aabbccdd\nexponent 10001\ntag 0123456789abcdef\n' key
seed scrambled '\x00modulus 3\nexponent 0\ntag xyz\n' bad_key
seed scrambled '\x01\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f\x20\x21\x22\x23\x24\x25\x26\x27\x28\x29\x2a\x2b\x2c\x2d\x2e\x2f\x30\x31\x32\x33\x34\x35\x36\x37\x38\x39\x3a\x3b\x3c\x3d\x3e\x3f' raw
seed scrambled '\x03\x10\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10' blocks

# Font seeds: width-1, height-1, character count, then pixels; a marker
# colour in the first pixel and a picture made of nothing but markers.
seed font_cells '\x07\x03\x04\xff\x00\x00\xff\x10\x10\x10\xff\x10\x10\x10\xff\xff\x00\x00\xff' cells
seed font_cells '\xff\xff\x40\x01\x02\x03\x04' all_markers

# Terrain file seeds: the first byte modulo 5 picks decals (0), tileinfo
# (1), texturelist (2), the tile map (3, its level the byte / 5 % 9) or the
# height field (4).
seed terrain_files '\x00[ 1 2 ] 0.5 4 1 @t/decal.png\n[ 3 4 ] 0 1 2 #ff0000#x.png\n[ 5 ] 1' decals
seed terrain_files '\x01name Loam\nslip 1\ntexture @t/loam.ppm\naddtile\nname Grass\n' tileinfo
seed terrain_files '\x02@t/dirt.ppm 1\n@t/loam.ppm 2 3\n\n' texturelist
seed terrain_files '\x0d\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f' tile_map
{ printf '\x041 16.0 0 8\n:'; for k in $(seq 25); do printf '\x00\x80'; done; } > "$corpus/terrain_files/heights"

# Shape seeds: two spheres, a bad count, a short sphere.
seed shape_file '2\n0 0 0 1 0.5 100 10\n0 1 0 .5 .5 1e3 1e2\n' two_spheres
seed shape_file '-4\n' bad_count
seed shape_file '1 0 0' short

# Engine seeds: byte 0 picks a description (0) or a sound table (1); bytes
# 1-2 are the rpm, 3 the load, 4 unused.
seed engine_sound '\x00\x40\x1f\x40\x00pipe 3 1 0.5 0 4\nminrpm 1500\nscale 1 1.1 0.9\nbias 10 -10\n' description
seed engine_sound '\x00\xff\xff\x7f\x00scale 100000\nminrpm 1e30\n' wild_scale
seed engine_sound '\x01\x00\x00\x00\x00SOUNDTABLE 1 2\n0\n0 1\n1 0 0 wave0\n1 0 0 wave1\n' table

# Settings seeds: the configuration (0), a setup (1), camera keys (2).
seed settings_files '\x00xres=640\nyres=480\nthrottle=(k)Up\nclutch=(0.000000,1.000000)Joystick 0 axis 2\nfov=70.000000\nmap_scale=1.5\n' config
seed settings_files '\x01suspension=0.5\nname=rider\ngearing=3\n' setup
seed settings_files '\x021 2 3 1 0 0 0 60 0\n4 5 6 0 1 0 0 70 2147483647\n7 8 9 0 0 1 0 80 -2147483648\n' keys

# Console seeds: commands of each kind of match, and chat.
seed console_line '/mapscale 100' mapscale
seed console_line '/bbopt16' bbopt
seed console_line '/log e2.5' log
seed console_line '/namedemo my race' namedemo
seed console_line '/listfiles png' listfiles
seed console_line '\\togglefps' backslash
seed console_line 'hello %%s%%n' chat
seed console_line '/writesetup ../x' setup

# Track object seeds: the first byte picks timing gates (0), lighting (1),
# statues (2), billboards (3), flaggers (4), cameras (5), the title (6) or an
# unfinished save's list (7); the names inside
# point at files that are there, outside the folders and nowhere.
seed track_objects '\x00version2\nstartinggate:\n[ 1 0 2 ] 0.5\n[ 3 0 4 ] 1 @t/lighting null @t/statues\ncheckpoints:\n[ 0 0 0 ] [ 10 0 0 ]\nfirstlap: 0 1\nnormallap: 0 1\n' gates
seed track_objects '\x01sun [ 0.3 0.8 0.5 ]\nfog 0.01\nflare [ 0.1 0.2 ] [ 1 1 1 ] 4 @t/lighting\nflare [ 1 2 ] [ 1 0 0 ] 2 /etc/passwd\n' lighting
seed track_objects '\x02[ 10 0 10 ] 0 @t/statues @t/statues @t/statues\n[ 1 2 3 ] 7 ../x.wq /dev/zero null\n' statues
seed track_objects '\x03[ 1 0 1 ] 4 2 #ff0000#@t/billboards\n[ 2 0 2 ] 1 1 @../../x.png\n' billboards
seed track_objects '\x04[ 0 0 0 ] [ 10 0 0 ] 2 1 3 @a.png @b.png @c.png @d.png @e.png\n[ 5 0 5 ] 2 1 @f.png @g.png @h.png\n' flaggers
seed track_objects '\x05addcamera 1 2 3\nfov 60\ngate 0\naddcamera 4 5 6\n' cameras
seed track_objects '\x06Sandy Hollow (long)\r\nsecond line\n' desc
seed track_objects '\x07files of one save, to be renamed in this order\nterrain.png\nterrain.hf\n../../x\n' saving

# Texture seeds: a LINK to the file itself, an animation with inline and
# named frames, and a W7 picture.
seed textures 'LINK @texture.png\n' link
seed textures 'ANIM1 2 2 4 1\n0 1\nW7\n1 1\n\x01\x02\x03\x04\nPNG @texture.png\n' anim
seed textures 'W7\n2 1\n\x01\x02\x03\x04\x05\x06\x07\x08' w7

# datagram seeds: the first byte is the settings (bit 0 the simulated link,
# the rest its loss), then records of a 2-byte length (top bit: from a
# stranger) and the datagram.
seed_net() { printf "$1" > "$corpus/net_intake/$2"; }
seed_net '\x00\x07\x00\x11\x02\x00\x00\x00\x13c\x07\x00\x11\x01\x00\x00\x00\x13b\x07\x00\x11\x00\x00\x00\x00\x13a' reordered
seed_net '\x00\x07\x00\x11\x00\x00\x00\x00\x13a\x07\x00\x11\x00\x00\x00\x00\x13a\x05\x00\x12\x00\x00\x00\x00\x05\x00\x12\x01\x00\x00\x00' duplicate_and_acks
seed_net '\x00\x06\x00\x11\xff\xff\xff\x7f\x13\x06\x00\x11\x00\x01\x00\x00\x13\x04\x00\x11\x00\x00\x00\x00\x00' far_ahead_and_short
seed_net '\x15\x03\x00\x02\x01\x02\x02\x80\x05\x01\x04\x00\x0b\x01\x02\x03\x01\x00\x1a' lossy_link_and_stranger
{ printf '\x00\x00\x04'; head -c 1024 /dev/zero | tr '\0' '\021'; printf '\x02\x00\x05a'; } > "$corpus/net_intake/long_datagram"

# connection seeds: the first byte picks the starting state (and own slot),
# then records of a 2-byte length and one server datagram: a whole handshake,
# a racing stream, a redirect and a refusal.
seed_conn() { printf "$1" > "$corpus/net_connection/$2"; }
seed_conn '\x00\x0d\x00\x02\x03\x00\x00\x00\x01\x00\x00\x00\x06\x00\x00\x00\x30\x00\x04\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x74\x72\x61\x63\x6b\x73\x2f\x66\x75\x7a\x7a\x13\x00\x06\x01\x00\x00\x00\x05\x00\x00\x00\x32\x35\x30\x7c\x40\x61\x0a\x37\x0a\x58\x11\x00\x08\x01\x00\x00\x00\x02\x00\x00\x00\x32\x35\x30\x0a\x31\x0a\x4d\x65\x0d\x00\x0a\x01\x00\x00\x00\xe8\x03\x00\x00\x00\x00\x00\x00\x40\x00\x0b\x01\x00\x00\x00\xec\x03\x00\x00\xde\x03\x00\x00\x02\x00\x00\x00\x05\x00\x0a\x00\xe9\x03\x00\x00\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x05\x00\x0e\x02\x00\x00\x00\x01\x00\x0f' handshake
seed_conn '\x05\x40\x00\x0b\x01\x00\x00\x00\xec\x03\x00\x00\xde\x03\x00\x00\x02\x00\x00\x00\x05\x00\x0a\x00\xe9\x03\x00\x00\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x0d\x00\x0a\x01\x00\x00\x00\xe8\x03\x00\x00\x00\x00\x00\x00\x40\x00\x0b\x01\x00\x00\x00\xec\x03\x00\x00\xde\x03\x00\x00\x02\x00\x00\x00\x05\x00\x0a\x00\xe9\x03\x00\x00\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x05\x00\x0e\x02\x00\x00\x00\x30\x00\x04\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x74\x72\x61\x63\x6b\x73\x2f\x66\x75\x7a\x7a' racing
seed_conn '\x00\x10\x00\x19\x00\x00\x00\x00\x31\x32\x37\x2e\x30\x2e\x30\x2e\x31\x3a\x31\x08\x00\x10\x72\x65\x66\x75\x73\x65\x64\x01\x00\x01' redirect_refuse

# messages seeds: the first byte opens the socket and picks race id 4; then
# records of a 2-byte length and an even byte before a reliable message
# (sub-kind and payload) or an odd byte before a text command.
seed_msgs() { printf "$1" > "$corpus/net_messages/$2"; }
seed_msgs '\x09\x16\x00\x00\x15\x04\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x03\x00\x00\x00\xf4\x01\x00\x00\x07\x00\x00\x13\x68\x65\x6c\x6c\x6f\x0a\x00\x00\x20\x34\x20\x66\x72\x69\x6c\x6c\x73\x02\x00\x00\x14' gates_chat_script
seed_msgs '\x09\x11\x00\x01\x6b\x6e\x6f\x63\x6b\x6f\x75\x74\x20\x31\x30\x30\x20\x32\x30\x30\x0a\x00\x01\x65\x72\x6f\x64\x65\x20\x34\x20\x33\x0a\x00\x01\x73\x65\x6e\x64\x72\x65\x61\x64\x79\x16\x00\x01\x72\x65\x64\x69\x72\x65\x63\x74\x20\x20\x61\x2e\x65\x78\x61\x6d\x70\x6c\x65\x20\x20\x0b\x00\x01\x73\x65\x6e\x64\x64\x65\x6e\x69\x65\x64' commands
seed_msgs '\x08\x17\x00\x00\x1b\x04\x00\x00\x00\x01\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10\x15\x00\x01\x6f\x66\x66\x5f\x63\x6f\x75\x72\x73\x65\x5f\x62\x69\x61\x73\x20\x31\x65\x33\x39\x02\x00\x00\x14\x0a\x00\x01\x6e\x6f\x5f\x61\x72\x63\x61\x64\x65' erosion_alive_offline

# lines seeds: a small well-formed file, a crowded segment, damaged counts.
seed_lines() { printf "$1" > "$corpus/lines_file/$2"; }
seed_lines 'ct03 6\n2\n3 100 200 6 90 180 600 1200 2\n[0 0 0] 20 0\n[5 0 0] 20 0\n[10 0 0] 20 0\n2 1 2 0 1000000 1000000 0 0 0\n[12 0 1] 20 0\n[17 0 1] 20 0\n1\n3 1 2 9 3 4 90 180 0\n[20 0 0] 20 0\n[25 0 0] 21 0\n[30 0 0] -22 0.5\n0\n0\n0\n0\n' small
seed_lines "ct03 6\n50\n$(for i in $(seq 50); do printf '2 1 2 3 4 5 6 7 8\\n[%d 0 0] 1 1\\n[%d 0 1] 1 1\\n' $i $i; done)1\n2 1 1 1 1 1 1 1 1\n[0 0 0] 1 1\n[1 1 1] 1 1\n" crowded
seed_lines 'ct03 6\n3\n-4 1 2 3 4 5 6 7 8\n200000 1 2 3 4 5 6 7 8\n[0 0 0] 1 1\n5 1 2 3 4 5 6 7 8\n[0 0 0] 1 1\n' bad_counts
seed_lines 'ct03 6\n1\n2 1 2 200000 4 5 900000000 2000000000 100000\n[0 0 0] 1 1\n[0 0 0] 1 1\n' big_statistics

# edinfo seeds: two gradients as the editor writes them, and damaged lines.
seed_edinfo() { printf "$1" > "$corpus/edinfo/$2"; }
seed_edinfo 'add_gradient 1.500000 2.250000 40.000000 -3.000000\nadd_point 0 0.000000 0.000000\nadd_point 1 12.500000 3.125000\nadd_point 0 40.100000 -1.000000\nadd_gradient -7 8 9 10\nadd_point 1 0 1\nadd_point 0 5 2\n' written
seed_edinfo 'add_point 0 1 2\n  add_gradient 0 0 0 0\nadd_point 1 0 1\nadd_point 1 0 5\nadd_point 1 1e-30 7\nadd_gradient 0 nan 1 1\nadd_point 0 20 3\nadd_gradientx 1 2 3 4\n' damaged

# Script seeds: the stock kind of script, every native with odd arguments,
# poses, a loop that never ends and a heap that grows without end.
seed_script() { printf '%s' "$1" > "$corpus/script_text/$2"; }
seed_script 'var s = qz.add_statue(1, 0, 2, 0, "@startgate.wq", "@startgate.ppm", ""); var b = qz.add_billboard(0, 8, 0, 1.5, 1, "@colors/white.png");
qz.tic_handler = function (t) { qz.move_statue(s, 1, 0, 2, t % 3); qz.color_billboard(b, 1, 0.5, 0, 1); };
qz.frame_handler = function (t) { var o = qz.get_running_order(); var p = qz.get_position(0); qz.message("at " + t + o.length + p); };' stock_like
seed_script 'var m = []; var p = []; qz.get_camera_location(p, m); qz.move_statue_absolute(-1, 1, 2, 3, m); qz.move_billboard(NaN, 1, 2, 3);
qz.get_timing(1e40, -1); qz.gate_from_timing_position(-Infinity); qz.find_statue("", "", -1e9); qz.find_billboard("@x.png", 0);
qz.read_texture("@../../etc/passwd"); qz.add_sound("/dev/zero"); qz.paste_custom_frame(1, 2, 3, 4, 5, 6, 7, 8); qz.get_tile_number(1e30, -1e30);' odd_arguments
seed_script 'var s = qz.cache_pose_sequence({frame_count: 3, bone_count: 2, rest_centers: [0,0,0,1,1,1], poses: [{centers: [1,2,3,4,5,6], rotations: [1,0,0,0,1,0,0,0,1,1,0,0,0,1,0,0,0,1]}, {centers: [], rotations: []}, {centers: [9], rotations: [2]}]});
qz.pose_statue_from_sequence(0, s, 1.5); qz.pose_statue(1, 32, [], [], []); qz.create_pose_sequence(65536, 32);' poses
seed_script 'qz.tic_handler = function () { for (;;) {} };' endless_handler
seed_script 'var keep = []; for (;;) keep.push(new Array(1000).join("x") + keep.length);' growing

# demo seeds: a version-6 file with two state blocks and a chat line, the
# same cut inside a block, and fixed-record files of versions 5 and 4.
frame() { head -c "$1" /dev/zero | tr '\0' '\200'; }
{ printf 'QZ06 1 0 3 1800\ntracks/a\nrm125||||\n1\nAnn\n\n'; printf '\x2c\0\0\0\0\0\0\0\x01\0\0\0\0\0'; frame 39
  printf '\0\0\0\0\x10\0\0\0\x01\0\x10\0\0\0'; frame 39; printf '\x2e\0\0\0\x10\0\0\0\x02hi'; } > "$corpus/demo_file/blocks"
{ cat "$corpus/demo_file/blocks"; printf '\x2e\0\0\0\x20\0\0\0\x01\0\0'; } > "$corpus/demo_file/cut_block"
{ printf 'QZ05 1 0 3\ntracks/a\nrm125\n1\n'; frame 117; } > "$corpus/demo_file/records5"
{ printf 'QZ04 2 0 3\ntracks/a\na|b\n1\nc\n2\n'; frame 104; } > "$corpus/demo_file/records4"

# series seeds: a whole series file (first byte even), standings for the
# fixed series (odd), and damaged ones.
points40() { for i in $(seq 40); do printf '%d ' $((41 - i)); done; printf '\n'; }
{ printf '\x00"Spring Cup"\n2 Amateur\n21 34\n2\n"Round One" tracks/stock 0 2\n'; points40; points40
  printf 'Final tracks/field 5 1\n'; points40; points40; } > "$corpus/series_files/series"
{ printf '\x02Cup 1 Expert 20 1 Round tracks/marsh 0 1\n'; points40; points40; } > "$corpus/series_files/no_track"
seed series_files '\x04"Unclosed 0 Novice 0' unclosed
seed series_files '\x01 2 1 4 3\n1 2 3 4\n4 3' standings
seed series_files '\x03 0 -7 99999 2147483647 -2147483648 1 2 3 x 1' wild_places

# A fixed seed and a fixed number of runs make each step repeat exactly, so
# what passes here passes on every machine; the time cap only guards against
# a very slow one. Each target is one process on one core, so they run side
# by side, the longest first; each one's summary is printed whole when it ends.
run_target() {
  local target=$1 runs=$2 status=0
  build/asan/fuzz/fuzz_$target -runs="$runs" -max_total_time="$cap_seconds" -seed=1 -timeout=10 -rss_limit_mb=2048 \
    -detect_leaks=1 -malloc_limit_mb=1024 \
    -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 "$corpus/$target" > "$logs/$target.log" 2>&1 || status=$?
  printf '== fuzz_%s for %s runs%s\n%s\n' "$target" "$runs" "$([ $status = 0 ] || echo ": FAILED ($status)")" \
    "$(tail -n 12 "$logs/$target.log")"
  return $status
}
# Targets are queued in the order they start, the longest first, and run
# together by run_queued_targets.
queued=()
queue_target() { queued+=("$1 $2"); }
run_queued_targets() {
  printf '%s\n' "${queued[@]}" | xargs -P "${FUZZ_JOBS:-$(nproc)}" -L 1 bash -c 'run_target "$@"' _
}
logs=build/fuzz/logs
rm -rf "$logs"
mkdir -p "$logs"
export -f run_target
export cap_seconds corpus logs
queue_target gzip_header 400000
queue_target edinfo 300000
queue_target wq_model 400000
queue_target lines_file 3000
queue_target script_text 3000
queue_target net_connection 80000
queue_target net_messages 100000
queue_target series_files 100000
queue_target vfs_scanf 150000
queue_target saf_header 300000
queue_target image_readers 30000
queue_target scrambled 5000
queue_target font_cells 5000
queue_target terrain_files 3000
queue_target shape_file 60000
queue_target engine_sound 2000
queue_target settings_files 10000
queue_target track_objects 15000
queue_target textures 5000
queue_target net_intake 100000
queue_target demo_file 6000
queue_target console_line 30000
run_queued_targets
