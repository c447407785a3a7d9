// The demo reader: header, blocks, fixed records and seeking.
#include "race/demo_playback.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bike/engine_sound.h"
#include "bike/state_history.h"
#include "core/console.h"
#include "core/file_problems.h"
#include "core/vfs.h"
#include "platform/log.h"
#include "race/demo_file.h"
#include "race/demo_record.h"
#include "race/track_script_calls.h"
#include "race/race_grid.h"
#include "race/race_state.h"
#include "race/race_tic.h"
#include "race/rider_timing.h"
#include "race/standings.h"
#include "race/track_list.h"
#include "render/render_options.h"
#include "render/texture_registry.h"
#include "terrain/erode_queue.h"

// Nonzero makes a forward seek in an older demo run the race tic by tic as well, instead of
// jumping to a file position.
int32_t accurate_skip = 0;

namespace {

// How far ahead of the clock the file is read: blocks, and fixed records.
const int32_t read_ahead_tics = 64;
const int32_t record_ahead_tics = 8;
// Bounds the work of one read_demo_tic call; blocks still due are read by the next call.
const int32_t blocks_per_call = 128;
// Fixed records read in one call at most (a record per tic).
const int32_t records_per_call = 1024;
// Chat and script texts are cut to this.
const int32_t text_bytes = 1023;

// Why a header line could not be read.
enum header_line_fault { LINE_READ = 0, LINE_MISSING = -1, LINE_CUT = -2, LINE_TOO_LONG = -3 };

// One header line with its newline, which must be there; its byte count, or
// a header_line_fault.
int read_header_line(vfs_file* f, char* line, int size, uint32_t* header_bytes)
{
    int n = 0;
    for (;;) {
        int c = vfs_getc(f);
        if (c < 0) return n == 0 ? LINE_MISSING : LINE_CUT;
        // One byte stays free for the closing zero. With 1024 bytes a line can have 1023 with its
        // newline, so 1022 characters of text, the DEMO_LINE_BYTES - 2 that the message names.
        if (n >= size - 1) return LINE_TOO_LONG;
        line[n++] = (char)c;
        if (c == '\n') break;
    }
    line[n] = 0;
    *header_bytes += (uint32_t)n;
    line[n - 1] = 0; // the newline
    // The count still includes the newline taken off the text, because the counts have to add up
    // to the position where the header ends and the first block or record begins.
    return n;
}

// What is wrong with a header line that could not be read: `what` names the
// line ("the track line").
void header_line_problem(char* why, size_t size, int fault, const char* what)
{
    if (fault == LINE_TOO_LONG)
        snprintf(why, size, "%s is longer than %d characters", what, DEMO_LINE_BYTES - 2);
    else if (fault == LINE_CUT)
        snprintf(why, size, "the file ends inside %s", what);
    else
        snprintf(why, size, "the file ends before %s", what);
}

void copy_text(char* out, size_t size, const char* from, size_t length)
{
    // A text that is too long is cut to size - 1 characters, so size must be at least 1. The
    // source needs no closing zero at length, which lets fields be copied out of the middle of a
    // line.
    if (length >= size) length = size - 1;
    memcpy(out, from, length);
    out[length] = 0;
}

// "bike|rider|bike|wheel|head": fields missing at the end stay empty.
void split_description(const char* line, demo_rider_description* d)
{
    char* fields[5] = {d->bike, d->rider_texture, d->bike_texture, d->wheel_texture, d->head_texture};
    const size_t sizes[5] = {sizeof d->bike, sizeof d->rider_texture, sizeof d->bike_texture,
                             sizeof d->wheel_texture, sizeof d->head_texture};
    const char* p = line;
    // Fields that are not reached keep what they held, so they are empty only because
    // open_demo_playback zeroes demo.riders first. "a|b" fills two fields and stops; text after a
    // fifth bar is dropped.
    for (int i = 0; i < 5; i++) {
        const char* bar = strchr(p, '|');
        size_t length = bar ? (size_t)(bar - p) : strlen(p);
        copy_text(fields[i], sizes[i], p, length);
        if (!bar) break;
        p = bar + 1;
    }
}

int64_t stream_length(vfs_file* f)
{
    // The stored size of a compressed stream does not tell how many bytes it yields. With -1 the
    // callers leave out their length checks, and skip_bytes reads instead of seeking.
    if (f->gzip || f->scrambled) return -1;
    struct stat st;
    if (fstat(fileno(f->file), &st) != 0) return -1;
    int64_t rest = (int64_t)st.st_size - f->member_offset;
    // A file held inside a larger one ends where its member ends: a member of 500 bytes at offset
    // 200 of a 1000-byte file gives 500, not the 800 left in the file.
    if (f->member_size != vfs_whole_file && (int64_t)f->member_size < rest) rest = f->member_size;
    return rest;
}

void stop_reading(const char* why)
{
    // Only the first reason is logged, since the flag set below silences later ones. The flag
    // holds until a reposition or a new header clears it.
    if (!demo.read_stopped && why)
        log_printf("Demo %s: %s at byte %u; playback ends there\n", demo.read_name, why, (unsigned)demo.block_position);
    demo.read_stopped = 1;
}

// Skips `length` payload bytes: by seeking where the stream can, else by
// reading. 0 when the file ended first.
int skip_bytes(int32_t length)
{
    vfs_file* f = demo.read;
    if (length <= 0) return 1;
    const uint32_t to = f->position + (uint32_t)length;
    // The target is compared with the length before the seek, so that a skip past the end counts
    // as the end of the file, as a short read does.
    if (!f->gzip && !f->scrambled && demo.read_length >= 0) return to <= demo.read_length && vfs_seek(f, to);
    uint8_t scratch[1024];
    while (length > 0) {
        int32_t n = length < (int32_t)sizeof scratch ? length : (int32_t)sizeof scratch;
        if (vfs_read(f, scratch, n) != n) return 0;
        length -= n;
    }
    return 1;
}

// Reads min(length, size) bytes into the buffer and skips the rest; the
// count read, or -1 when the file ended.
int32_t read_payload(uint8_t* buffer, int32_t size, int32_t length)
{
    int32_t n = length < size ? length : size;
    if (vfs_read(demo.read, buffer, n) != n) return -1;
    // The rest of a long payload must be consumed too, or the next block head would be read from
    // the middle of this one: of 3000 bytes, 1023 are kept and 1977 skipped.
    if (!skip_bytes(length - n)) return -1;
    return n;
}

int read_states(int32_t length, int32_t tic)
{
    // The first state block ties the two clocks together. In a time trial the race keeps its clock
    // and the demo is shifted: at race tic 500 a block of tic 120 gives an offset of 380, added to
    // every state. Otherwise the race takes over the demo's tic and the offset stays 0.
    if (demo.first_block_tic == -1) {
        demo.first_block_tic = tic;
        if (race_status.time_trial)
            demo.time_trial_offset = race.current_tic - tic;
        else
            race.current_tic = tic;
    }
    uint8_t entries[64 * DEMO_ENTRY_BYTES];
    for (int32_t left = length / DEMO_ENTRY_BYTES; left > 0;) {
        const int32_t n = left < 64 ? left : 64;
        if (vfs_read(demo.read, entries, n * DEMO_ENTRY_BYTES) != n * DEMO_ENTRY_BYTES) return 0;
        for (int32_t k = 0; k < n; k++) {
            const uint8_t* e = entries + k * DEMO_ENTRY_BYTES;
            // A rider the header does not describe, or one without a slot,
            // is passed over.
            if (e[0] >= demo.rider_count) continue;
            const int32_t slot = demo.rider_slot[e[0]];
            if (slot < 0) continue;
            add_state_to_history(slot, e + 5, get_demo_int32(e + 1) + demo.time_trial_offset);
        }
        left -= n;
    }
    return 1;
}

// One block; 0 when reading stops.
int read_block()
{
    uint8_t head[DEMO_BLOCK_HEAD_BYTES];
    const int32_t got = vfs_read(demo.read, head, sizeof head);
    // Nothing read at all is the normal end of the file and stops quietly; 1 to 8 bytes mean a
    // block head that was cut off.
    if (got != (int32_t)sizeof head) {
        if (got > 0) stop_reading("the file ends inside a block");
        demo.read_stopped = 1;
        return 0;
    }
    // Undoes the XOR with the length of the block before: after a block of 88 bytes, a stored 116
    // gives 44. The first block is read with a previous length of 0.
    const int32_t length = get_demo_int32(head) ^ demo.previous_read_length;
    const int32_t tic = get_demo_int32(head + 4);
    const int kind = head[8];
    // The bytes left after this head, or -1 when the file's length is unknown. In that case only a
    // negative length is refused here, and one that is too long shows up as a short read.
    const int64_t rest = demo.read_length < 0 ? -1 : demo.read_length - demo.block_position - DEMO_BLOCK_HEAD_BYTES;
    if (length < 0 || (rest >= 0 && length > rest)) {
        stop_reading("a block's length runs past the end of the file");
        return 0;
    }
    if (tic < 0) {
        stop_reading("a block has a negative tic");
        return 0;
    }
    // Whatever the kind, a case has to consume exactly length bytes or set ok to 0, as the next
    // head is read from where the stream then stands.
    int ok = 1;
    uint8_t text[text_bytes + 1];
    switch (kind) {
    case DEMO_BLOCK_STATES:
        if (length % DEMO_ENTRY_BYTES == 0)
            ok = read_states(length, tic);
        else
            ok = skip_bytes(length);
        break;
    case DEMO_BLOCK_CHAT:
    case DEMO_BLOCK_SCRIPT: {
        int32_t n = read_payload(text, text_bytes, length);
        ok = n >= 0;
        if (ok) {
            text[n] = 0;
            if (kind == DEMO_BLOCK_CHAT)
                console_print((const char*)text);
            else
                script_message((const char*)text);
        }
        break;
    }
    case DEMO_BLOCK_ERODE: {
        int32_t n = read_payload(text, text_bytes, length);
        ok = n >= 0;
        int amount;
        // A text that was cut to fit the buffer is not acted on, only one that was read whole.
        if (ok && n == length) {
            text[n] = 0;
            if (sscanf((const char*)text, "erode %d", &amount) == 1) race_erosion = amount;
        }
        break;
    }
    case DEMO_BLOCK_EROSION: {
        int32_t n = read_payload(text, text_bytes, length);
        ok = n >= 0;
        // Seeking back makes the same blocks come by again. The mark is the position of the
        // furthest erosion block queued so far, so none is queued twice.
        if (ok && n == length && demo.block_position > demo.erosion_mark) {
            enqueue_erosion_message(text, n);
            demo.erosion_mark = demo.block_position;
        }
        break;
    }
    default:
        ok = skip_bytes(length);
        break;
    }
    if (!ok) {
        stop_reading("the file ends inside a block");
        return 0;
    }
    // Changed only once the block is read whole. The length decodes the next head, and together
    // with the position it lets reposition_demo_playback walk back from here.
    demo.previous_read_length = length;
    demo.block_position += (uint32_t)(DEMO_BLOCK_HEAD_BYTES + length);
    // Before the first state block next_block_tic keeps its starting value of 1, so read_blocks
    // goes on through chat or erosion blocks at the front of the file.
    if (demo.first_block_tic != -1) demo.next_block_tic = tic + demo.time_trial_offset;
    return 1;
}

void read_blocks()
{
    // next_block_tic is the tic of the block read last. At race tic 100 reading goes on until a
    // block later than tic 164 has come in, or the count for one call is used up.
    for (int32_t n = 0; n < blocks_per_call && race.current_tic >= demo.next_block_tic - read_ahead_tics; n++)
        if (!read_block()) return;
}

void read_fixed_records()
{
    const int size = rider_frame_size(demo.version);
    // Fixed records carry no tic. The first one is taken to belong to the current tic, and each
    // later one to the tic after it.
    if (demo.first_block_tic == -1) {
        demo.first_block_tic = race.current_tic;
        demo.next_block_tic = race.current_tic;
    }
    // At race tic 100 this reads the records up to tic 108.
    for (int32_t n = 0; n < records_per_call && race.current_tic >= demo.next_block_tic - record_ahead_tics; n++) {
        for (int32_t i = 0; i < demo.rider_count; i++) {
            // Zeroed for each rider, so that the bytes an older, shorter frame does not fill are 0
            // rather than leftovers.
            uint8_t frame[RIDER_FRAME_BYTES] = {};
            if (vfs_read(demo.read, frame, size) != size) {
                demo.read_stopped = 1;
                return;
            }
            const int32_t slot = demo.rider_slot[i];
            if (slot >= 0) add_state_to_history(slot, frame, demo.next_block_tic);
        }
        demo.next_block_tic++;
    }
}

// Reads the header; 0 with the reason in `why` when it is not a demo's.
int parse_header(vfs_file* f, char* why, size_t why_size)
{
    char line[DEMO_LINE_BYTES];
    uint32_t bytes = 0;
    int got = read_header_line(f, line, sizeof line, &bytes);
    if (got < 0) {
        if (got == LINE_MISSING)
            snprintf(why, why_size, "not a demo file (it is empty)");
        else
            header_line_problem(why, why_size, got, "its first line");
        return 0;
    }
    int version = 0, riders = 0, length = 0, laps = 0;
    // The gate drop for first lines without a fifth number: 14 seconds, counted in tics. Only the
    // first three numbers are required; a missing lap count stays 0.
    int drop = (int)(14 / race.tic_length);
    if (sscanf(line, "QZ%d %d %d %d %d", &version, &riders, &length, &laps, &drop) < 3) {
        snprintf(why, why_size, "not a demo file (its first line is not \"QZ\" with a version, a rider count and a "
                                "race length)");
        return 0;
    }
    if (version < DEMO_OLDEST_VERSION || version > DEMO_VERSION) {
        snprintf(why, why_size, "its first line names demo version %d; versions %d to %d are read", version,
                 (int)DEMO_OLDEST_VERSION, (int)DEMO_VERSION);
        return 0;
    }
    if (riders < 0 || riders > RIDER_SLOTS) {
        snprintf(why, why_size, "it names %d riders; a demo holds 0 to %d", riders, (int)RIDER_SLOTS);
        return 0;
    }
    if (length < 0 || laps < 0 || drop < 0) {
        const char* field = length < 0 ? "race length" : laps < 0 ? "lap count" : "gate-drop tic";
        snprintf(why, why_size, "its %s is negative (%d)", field, length < 0 ? length : laps < 0 ? laps : drop);
        return 0;
    }
    got = read_header_line(f, line, sizeof line, &bytes);
    if (got < 0) {
        header_line_problem(why, why_size, got, "the track line");
        return 0;
    }
    const size_t track_length = strlen(line);
    // Refused instead of cut like the other texts, since a shortened folder name would name a
    // different track.
    if (track_length >= sizeof demo.track) {
        snprintf(why, why_size, "its track folder name is longer than %d characters", (int)sizeof demo.track - 1);
        return 0;
    }
    copy_text(demo.track, sizeof demo.track, line, track_length);
    int32_t rider = 0;
    for (; rider < riders; rider++) {
        demo_rider_description& d = demo.riders[rider];
        if ((got = read_header_line(f, line, sizeof line, &bytes)) < 0) break;
        split_description(line, &d);
        if ((got = read_header_line(f, line, sizeof line, &bytes)) < 0) break;
        copy_text(d.number, sizeof d.number, line, strlen(line));
        // Older versions have two lines for each rider and no name. From version 6 on the name
        // follows, then any further lines are skipped up to the empty one that ends the rider.
        if (version < DEMO_VERSION) continue;
        if ((got = read_header_line(f, line, sizeof line, &bytes)) < 0) break;
        copy_text(d.name, sizeof d.name, line, strlen(line));
        do {
            if ((got = read_header_line(f, line, sizeof line, &bytes)) < 0) break;
        } while (line[0] != 0);
        // The break inside the do loop leaves only that loop, so the fault is tested again here.
        // That way rider still names the one whose lines could not be read.
        if (got < 0) break;
    }
    if (got == LINE_TOO_LONG) {
        snprintf(why, why_size, "a line of rider %d of %d is longer than %d characters", (int)rider + 1, (int)riders,
                 DEMO_LINE_BYTES - 2);
        return 0;
    }
    if (got < 0) {
        snprintf(why, why_size, "the file ends inside the lines of rider %d of %d", (int)rider + 1, (int)riders);
        return 0;
    }
    // The race's settings and the reading state change only now that the whole header has been
    // accepted, so a refused file leaves race length, laps and gate drop as they were. The track
    // and rider texts are already filled in by then; open_demo_playback clears them on failure.
    demo.version = version;
    demo.rider_count = riders;
    demo.previous_read_length = 0;
    demo.next_block_tic = 1;
    demo.block_position = demo.header_end = bytes;
    demo.first_block_tic = -1;
    demo.time_trial_offset = 0;
    demo.erosion_mark = 0;
    demo.read_stopped = 0;
    race.gate_drop_tic = drop;
    race_status.race_length = length;
    race_status.laps = laps;
    return 1;
}

// A demo that is there but does not open (a FIFO, a folder, a file without
// read permission) is said with its reason; a missing one is the caller's to
// tell, as a time trial without a ghost yet is no fault.
void report_unopened_demo(const char* name)
{
    char path[4096];
    struct stat info;
    if (!vfs_physical_path(name, path, sizeof path) || stat(path, &info) != 0) return;
    char shown[1100];
    shown_file_name(shown, sizeof shown, name, nullptr);
    if (!S_ISREG(info.st_mode))
        report_file_problem("%s: Can't open it: it is not a regular file", shown);
    else if (access(path, R_OK) != 0)
        report_file_problem("%s: Can't open it (%s)", shown, strerror(EACCES));
}

} // namespace

int open_demo_playback()
{
    close_demo_playback();
    memset(demo.riders, 0, sizeof demo.riders);
    for (int32_t& slot : demo.rider_slot) slot = -1;
    demo.track[0] = 0;
    demo.rider_count = 0;
    // A chosen file comes first, then in a time trial the fastest lap in the track's folder, then
    // the default demo.
    if (demo.playback_file)
        snprintf(demo.read_name, sizeof demo.read_name, "%s", demo.playback_file);
    else if (race_status.time_trial)
        snprintf(demo.read_name, sizeof demo.read_name, "@%s/fastlap.qzdemo", track_folder);
    else
        snprintf(demo.read_name, sizeof demo.read_name, "%s", default_demo_file);
    vfs_file* f = vfs_open(demo.read_name, "rb");
    if (!f) {
        log_printf("Can't open demo %s\n", demo.read_name);
        report_unopened_demo(demo.read_name);
        return 0;
    }
    char why[DEMO_LINE_BYTES + 64];
    if (!parse_header(f, why, sizeof why)) {
        char shown[1100];
        // Takes the open stream, so it has to run before vfs_close.
        shown_file_name(shown, sizeof shown, demo.read_name, f);
        report_file_problem("%s: %s", shown, why);
        vfs_close(f);
        memset(demo.riders, 0, sizeof demo.riders);
        demo.rider_count = 0;
        demo.track[0] = 0;
        return 0;
    }
    // Set only after the header was accepted, so demo_playing never reports a refused file as
    // playing.
    demo.read = f;
    demo.read_length = stream_length(f);
    return 1;
}

void read_demo_tic()
{
    if (!demo.read || demo.read_stopped) return;
    if (demo.version == DEMO_VERSION)
        read_blocks();
    else
        read_fixed_records();
}

int reposition_demo_playback(int32_t t)
{
    if (!demo.read) return 0;
    vfs_file* f = demo.read;
    if (demo.version != DEMO_VERSION) {
        // Every record has the same size, so the position follows from t alone: with 4 riders, tic
        // 100 starts 400 frames after the header.
        const int64_t at = (int64_t)demo.header_end + (int64_t)demo.rider_count * t * rider_frame_size(demo.version);
        if (at > 0xffffffffLL || (demo.read_length >= 0 && at > demo.read_length) || !vfs_seek(f, (uint32_t)at))
            return 0;
        demo.read_stopped = 0;
        return 1;
    }
    // The walk aims for a block at least 64 tics before t, so that the states leading up to t are
    // read again as well.
    const int32_t stop_at = t - read_ahead_tics > 0 ? t - read_ahead_tics : 0;
    while (demo.block_position > demo.header_end) {
        // The block just read must lie wholly after the header; a chain
        // that says otherwise is damaged and the walk ends here.
        const int64_t back = (int64_t)demo.block_position - DEMO_BLOCK_HEAD_BYTES - demo.previous_read_length;
        if (demo.previous_read_length < 0 || back < (int64_t)demo.header_end) {
            log_printf("Demo %s: the chain of blocks is damaged before byte %u\n", demo.read_name,
                       (unsigned)demo.block_position);
            break;
        }
        uint8_t head[8];
        if (!vfs_seek(f, (uint32_t)back) || vfs_read(f, head, sizeof head) != (int32_t)sizeof head) break;
        demo.block_position = (uint32_t)back;
        // The stored field XOR this block's own length gives the length of the block before it,
        // the reverse of the step in read_block. It changes together with block_position and only
        // after the head was read, so the two match however the loop ends.
        demo.previous_read_length ^= get_demo_int32(head);
        if (get_demo_int32(head + 4) + demo.time_trial_offset <= stop_at) break;
    }
    if (!vfs_seek(f, demo.block_position)) {
        stop_reading("the file can't be read from its block");
        return 1;
    }
    demo.read_stopped = 0;
    return 1;
}

void seek_demo_playback(float seconds)
{
    if (!demo.read || demo.recording) return;
    // Seeking needs every rider to be played from its history; one rider of another kind makes the
    // call do nothing.
    for (int32_t s = 0; s < RIDER_SLOTS; s++)
        if (race.riders[s] && race.slot_kinds[s] != SLOT_FROM_HISTORY) return;
    const double k = seconds / race.tic_length;
    if (seconds > 0 && (demo.version == DEMO_VERSION || accurate_skip)) {
        // Run the race there; the dirt it would throw is not worth the time.
        const int32_t density = render_options.roost_density;
        render_options.roost_density = 0;
        // Running each tic also plays the events in the blocks on the way. The loop ends early
        // when the demo gets closed during a tic.
        const int32_t target = (int32_t)(race.current_tic + k);
        while (race.current_tic < target && demo.read) simulate_tic();
        render_options.roost_density = density;
        return;
    }
    // One tic short, because the simulate_tic at the end runs the last one: going back 200 tics
    // from 1000 gives t = 799. A seek to before the start is held at 0.
    const double wanted = race.current_tic - 1 + k;
    const int32_t t = wanted > 0 ? (int32_t)wanted : 0;
    if (!reposition_demo_playback(t)) return;
    // For fixed records this is the tic given to the next record, so it must match the file
    // position just set. For blocks it makes the read-ahead test pass, so that reading starts at
    // once.
    demo.next_block_tic = t;
    if (race.current_tic > t) {
        for (int32_t s = 0; s < RIDER_SLOTS; s++) {
            rider_slot* rider = race.riders[s];
            if (!rider) continue;
            // Takes gate times back from the latest until the last one left is not after t: with
            // times 300, 700 and 950 and t = 799, only 950 goes. Losing a time also means the race
            // is no longer finished.
            for (;;) {
                const int32_t passed = rider_gates_passed(rider);
                if (passed <= 0) break;
                const int32_t last = rider_gate_time(rider, passed - 1);
                if (last >= 0 && last <= t) break;
                rider_truncate_timing(rider, passed - 1);
                race_status.race_finished = 0;
            }
        }
        if (!race_status.race_finished) update_standings();
    }
    race.current_tic = t;
    // The histories still hold states from the old place in the demo, so they are emptied before
    // read_demo_tic fills them around t, and only then can simulate_tic place the riders.
    clear_state_histories();
    read_demo_tic();
    simulate_tic();
}

void close_demo_playback()
{
    if (demo.read) vfs_close(demo.read);
    demo.read = nullptr;
}

void forget_demo_playback()
{
    close_demo_playback();
    // With a count of 0 demo_rider_identity refuses every index, so the texts still in demo.riders
    // can't be reached through it.
    demo.rider_count = 0;
    for (int32_t& slot : demo.rider_slot) slot = -1;
}

int demo_playing()
{
    return demo.read != nullptr;
}

const char* open_chosen_demo()
{
    if (!open_demo_playback()) {
        char text[1100];
        snprintf(text, sizeof text, "Can't play demo %.900s", demo.read_name);
        console_print(text);
        return nullptr;
    }
    if (!track_list_has_folder(demo.track)) {
        log_printf("Demo %s names the track \"%.300s\", which is not installed\n", demo.read_name, demo.track);
        char text[1100];
        snprintf(text, sizeof text, "Can't play demo %.600s: its track %.300s is not installed", demo.read_name,
                 demo.track);
        console_print(text);
        // The file did open, so it has to be closed again and its riders dropped, or demo_playing
        // would go on returning 1.
        forget_demo_playback();
        return nullptr;
    }
    // Points into the demo record, so the next open overwrites it.
    return demo.track;
}

int32_t demo_rider_count()
{
    return demo.rider_count;
}

static const char* text_or_null(const char* text)
{
    return text[0] ? text : nullptr;
}

// A texture name from the demo, or NULL for the default. A name that would
// lead outside the game folders is said once, naming the demo, and then
// forgotten, so the rider takes the default look in every later race.
static const char* contained_texture(char* name)
{
    if (name[0] && !texture_name_is_contained(name, demo.read_name)) name[0] = 0;
    return text_or_null(name);
}

int demo_rider_identity(int32_t index, grid_rider* rider)
{
    if (index < 0 || index >= demo.rider_count) return 0;
    demo_rider_description& d = demo.riders[index];
    // These pointers lead into demo.riders and are good only until the next open or
    // clear_rider_slot_descriptions wipes it. Number, bike and name can be empty strings, while an
    // empty texture name becomes NULL.
    rider->number = d.number;
    rider->bike = d.bike;
    rider->name = d.name;
    rider->rider_texture = contained_texture(d.rider_texture);
    rider->head_texture = contained_texture(d.head_texture);
    rider->bike_texture = contained_texture(d.bike_texture);
    rider->wheel_texture = contained_texture(d.wheel_texture);
    return 1;
}

void map_demo_rider(int32_t index, int32_t slot)
{
    // States of a rider without a slot are passed over, so riders have to be mapped before
    // read_demo_tic reads their states. An index out of range is ignored.
    if (index >= 0 && index < RIDER_SLOTS) demo.rider_slot[index] = slot;
}

void clear_rider_slot_descriptions()
{
    for (engine_sound& sound : engine_sounds) sound.engine_voice = nullptr;
    // The demo file is not closed here. If one is still being read in blocks, a count of 0 makes
    // read_states pass over every entry while chat and erosion blocks still take effect.
    memset(demo.riders, 0, sizeof demo.riders);
    demo.rider_count = 0;
    for (int32_t& slot : demo.rider_slot) slot = -1;
}
