// Demo files: every race is recorded as a short text header naming the
// track and the riders, then binary blocks back to back, each holding the
// packed states of the recorded riders for a stretch of tics or one event
// received from the race server (chat, erosion, script messages, the erode
// setting). A block stores its payload length XORed with the previous
// block's, so a reader that knows the length of the block it just read can
// walk the chain backwards. Older files (versions 4 and 5) hold one fixed
// record of frames per tic instead of blocks; they are read only.
//
// Line 1: "QZ06 riders race-length laps gate-drop" (gate drop at least four
// wide), line 2: the track folder, then per rider "bike|rider|bike|wheel|head"
// texture names, the number line, the name line and an empty line. Block:
// int32 length ^ previous length, int32 tic, uint8 kind, payload; all
// little-endian. A state entry is {uint8 rider index, int32 tic, 39-byte
// frame}.
//
// One record holds the demo being recorded and the demo being played; the
// recording side is race/demo_record.h, the playback side
// race/demo_playback.h. Main thread only.
#pragma once
#include <cstdint>

#include "bike/rider_frame.h"
#include "bike/rider_slot.h"
#include "core/vfs_save.h"
#include "terrain/terrain_inputs.h"

enum {
    DEMO_VERSION = 6,
    DEMO_OLDEST_VERSION = 4,
    DEMO_BLOCK_HEAD_BYTES = 9,
    DEMO_ENTRY_BYTES = 1 + 4 + RIDER_FRAME_BYTES, // 44
    DEMO_LINE_BYTES = 1024, // a header line with its newline, and the texts read back
    DEMO_NAME_BYTES = 64,
    DEMO_TEXTURE_BYTES = 256,
    DEMO_NUMBER_BYTES = 4, // three characters
};

enum demo_block_kind {
    DEMO_BLOCK_STATES = 1,
    DEMO_BLOCK_CHAT = 2,
    DEMO_BLOCK_ERODE = 3,
    DEMO_BLOCK_EROSION = 5,
    DEMO_BLOCK_SCRIPT = 6,
};

// One rider as the header describes it; empty texts for missing names.
struct demo_rider_description {
    char bike[DEMO_NAME_BYTES];
    char rider_texture[DEMO_TEXTURE_BYTES];
    char bike_texture[DEMO_TEXTURE_BYTES];
    char wheel_texture[DEMO_TEXTURE_BYTES];
    char head_texture[DEMO_TEXTURE_BYTES];
    char number[DEMO_NUMBER_BYTES];
    char name[DEMO_NAME_BYTES];
};

struct demo_file {
    // Recording.
    vfs_save write; // the file being recorded (under its temporary name)
    int32_t recording; // write.stream is open
    char write_target[1024]; // the file the recording becomes
    int32_t write_is_default; // the target is the default demo: backups rotate
    int32_t recorded_rider_count;
    int32_t recorded_index[RIDER_SLOTS]; // demo rider index of each slot, -1 = not recorded
    int32_t previous_written_length;
    uint32_t first_line_length; // bytes of line 1 as written
    int32_t recorded_race_length, recorded_laps, recorded_gate_drop;
    char demo_name[DEMO_LINE_BYTES]; // namedemo's name, "" = none

    // Playback.
    vfs_file* read;
    const char* playback_file; // NULL: the default demo
    int32_t version;
    int32_t rider_count;
    int32_t rider_slot[RIDER_SLOTS]; // slot of each demo rider, -1 = none
    int32_t previous_read_length;
    int32_t time_trial_offset;
    int32_t first_block_tic; // -1 before the first state block
    int32_t next_block_tic;
    uint32_t block_position;
    uint32_t header_end;
    uint32_t erosion_mark;
    int64_t read_length; // bytes in the file, -1 when the stream cannot tell
    int32_t read_stopped; // a short read or a damaged block: nothing more is read
    char track[track_folder_bytes];
    char read_name[1024]; // the file being played, for log lines
    demo_rider_description riders[RIDER_SLOTS];
};

extern demo_file demo;

// The demo's default file and the numbered backups of it.
extern const char* const default_demo_file;

// The format version of the demo being played, else 5 (the frame layout
// riders from the network use).
int demo_playback_version();

// Line 1 as the recorder writes it; its length, or 0 when it does not fit.
int format_demo_first_line(char* out, int size, int32_t riders, int32_t race_length, int32_t laps,
                           int32_t gate_drop);
// Little-endian fields.
void put_demo_int32(uint8_t* p, int32_t v);
int32_t get_demo_int32(const uint8_t* p);
