// The demo writer: header, state blocks, event blocks and the finish.
#include "race/demo_record.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "bike/bike_info.h"
#include "bike/state_history.h"
#include "core/console.h"
#include "core/file_problems.h"
#include "core/vfs.h"
#include "platform/log.h"
#include "race/demo_file.h"
#include "race/race_grid.h"
#include "race/race_state.h"

// At zero or below, finishing a recording renames no backup and the new default demo takes the old
// one's place.
int32_t demo_backup_count = 0;

namespace {

// The most numbered backups the rotation walks.
const int32_t backup_limit = 100;

// Offline, the slots simulated or driven by a robot here are recorded. Online, the warm-up takes
// history-driven and robot slots, and after it every kind is taken. The caller checks that the
// slot holds a rider.
int recorded_kind(int32_t kind)
{
    if (!race_status.online) return kind == SLOT_SIMULATED || kind == SLOT_ROBOT;
    if (race_in_warm_up()) return kind == SLOT_FROM_HISTORY || kind == SLOT_ROBOT;
    return 1;
}

// A header text may not break the header's lines or fields.
void header_text(char* out, size_t size, const char* text)
{
    // A null text becomes an empty field and a long one is cut to the buffer. The replacement
    // below is one character for one, so it can't overrun.
    snprintf(out, size, "%s", text ? text : "");
    for (char* c = out; *c; c++)
        if (*c == '\n' || *c == '\r' || *c == '|') *c = ' ';
}

// Writes four lines for a rider: bike and textures, number, name, and an empty line.
// whole_blocks_length() counts those four newlines per rider to find the first block, so the two
// must change together.
void write_description(vfs_file* f, int32_t slot)
{
    const rider_slot* rider = race.riders[slot];
    const slot_textures& t = slot_texture_names[slot];
    char bike[DEMO_NAME_BYTES], textures[4][DEMO_TEXTURE_BYTES], number[16], name[RIDER_NAME_BYTES];
    header_text(bike, sizeof bike, rider_get_bike_info(rider)->name);
    header_text(textures[0], sizeof textures[0], t.rider);
    header_text(textures[1], sizeof textures[1], t.bike);
    header_text(textures[2], sizeof textures[2], t.wheel);
    header_text(textures[3], sizeof textures[3], t.head);
    header_text(number, sizeof number, rider->number);
    header_text(name, sizeof name, rider_names[slot]);
    vfs_printf(f, "%s|%s|%s|%s|%s\n%s\n%s\n\n", bike, textures[0], textures[1], textures[2], textures[3], number,
               name);
}

void demo_backup_name(char* out, size_t size, int32_t n)
{
    snprintf(out, size, "@demos/default%02d.qzdemo", (int)n);
}

// default(n) -> default(n+1) from the top down, then default -> default00.
void rotate_demo_backups(int32_t backups)
{
    // With 3 backups, 01 becomes 02, 00 becomes 01, and the default demo becomes 00. Going from
    // the top down frees each name before it is needed. The limit of 100 keeps the highest number
    // at 99, within two digits. A failed rename, as for a backup that does not exist, does not
    // stop the rest.
    int32_t b = backups < backup_limit ? backups : backup_limit;
    for (int32_t n = b - 2; n >= 0; n--) {
        char from[64], to[64];
        demo_backup_name(from, sizeof from, n);
        demo_backup_name(to, sizeof to, n + 1);
        vfs_rename(from, to);
    }
    if (b > 0) {
        char to[64];
        demo_backup_name(to, sizeof to, 0);
        vfs_rename(default_demo_file, to);
    }
}

// The stored length is XORed with the length of the block before, so the chain can be followed
// both ways. After a block of 100 bytes, one of 60 stores 88: 88 ^ 100 gives 60 going forward, 88
// ^ 60 gives 100 going back. Each block written must therefore update previous_written_length, or
// all lengths after it decode wrongly.
void write_block_head(vfs_file* f, int32_t length, int32_t tic, int kind)
{
    uint8_t head[DEMO_BLOCK_HEAD_BYTES];
    put_demo_int32(head, length ^ demo.previous_written_length);
    put_demo_int32(head + 4, tic);
    head[8] = (uint8_t)kind;
    vfs_write(f, head, sizeof head);
    demo.previous_written_length = length;
}

// The bytes of a recorder's file that end with its last whole block: the
// header (two lines, then four per rider) and the blocks whose payload is
// all there. 0 when the header is not whole or no block is.
int64_t whole_blocks_length(vfs_file* f, int64_t size)
{
    char first[DEMO_LINE_BYTES];
    int n = 0, c = 0;
    while (n < (int)sizeof first - 1 && (c = vfs_getc(f)) >= 0 && c != '\n') first[n++] = (char)c;
    first[n] = 0;
    // Reached without a newline when the file ended or the line filled the buffer; neither is a
    // whole header.
    if (c != '\n') return 0;
    int version = 0, riders = -1;
    if (sscanf(first, "QZ%d %d", &version, &riders) != 2 || version != DEMO_VERSION || riders < 0 ||
        riders > RIDER_SLOTS)
        return 0;
    int64_t at = n + 1;
    for (int32_t lines = 1 + 4 * riders; lines > 0; at++) {
        c = vfs_getc(f);
        if (c < 0) return 0;
        lines -= c == '\n';
    }
    int64_t whole = 0;
    int32_t previous = 0;
    for (;;) {
        uint8_t head[DEMO_BLOCK_HEAD_BYTES];
        // The offset is checked against 32 bits because vfs_seek() is given a uint32_t.
        if (at + DEMO_BLOCK_HEAD_BYTES > size || at > (int64_t)UINT32_MAX || !vfs_seek(f, (uint32_t)at) ||
            vfs_read(f, head, sizeof head) != (int32_t)sizeof head)
            break;
        const int32_t length = get_demo_int32(head) ^ previous;
        // A damaged head can decode to a negative or huge length. The sum is made in 64 bits, so
        // it can't wrap around and pass the test.
        if (length < 0 || at + DEMO_BLOCK_HEAD_BYTES + length > size) break;
        at += DEMO_BLOCK_HEAD_BYTES + length;
        previous = length;
        // Moves only past a block whose head and payload both lie inside the file, so a header
        // with no whole block after it still gives 0.
        whole = at;
    }
    return whole;
}

} // namespace

const char* const cut_demo_file = "@demos/unfinished.qzdemo";

// The file is shortened under its temporary name and renamed last, so the kept name receives only
// a file that ends on a block boundary. An older kept file is not touched when this one turns out
// to be useless.
int keep_cut_recording(const char* temporary, const char* kept)
{
    char path[4096];
    struct stat info;
    // lstat() does not follow a symbolic link, so only a regular file at that very path is cut or
    // renamed.
    if (!vfs_physical_path(temporary, path, sizeof path) || lstat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    const char* shown = shown_game_name(temporary);
    vfs_file* f = vfs_open(temporary, "rb");
    if (!f) return 0;
    const int64_t whole = whole_blocks_length(f, (int64_t)info.st_size);
    vfs_close(f);
    if (whole == 0) {
        log_printf("%s, a recording cut short, holds no whole block: removed\n", shown);
        vfs_remove(temporary);
        return 0;
    }
    // What a crash left of a block being written goes; the blocks before it
    // play.
    if (whole < (int64_t)info.st_size && truncate(path, (off_t)whole) != 0) {
        log_printf("%s, a recording cut short, can't be cut to its whole blocks: removed\n", shown);
        vfs_remove(temporary);
        return 0;
    }
    if (!vfs_rename(temporary, kept)) {
        // The shortened file stays under its temporary name here; it is not removed as in the
        // cases above.
        log_printf("%s, a recording cut short, can't be kept as %s\n", shown, shown_game_name(kept));
        return 0;
    }
    log_printf("A recording cut short is kept as %s (%lld bytes)\n", shown_game_name(kept),
               (long long)whole);
    return 1;
}

// The name built here has to match the temporary name under which the default demo is saved. A
// time trial's lap file is not looked for.
void keep_cut_demo_recording()
{
    char temporary[64];
    snprintf(temporary, sizeof temporary, "%s.tmp", default_demo_file);
    keep_cut_recording(temporary, cut_demo_file);
}

int demo_recording()
{
    return demo.recording;
}

void start_demo_recording()
{
    // There is one recording state, so a running recording is finished and put in place before its
    // fields are reused.
    if (demo.recording) finish_demo_recording();
    if (race_status.time_trial) {
        snprintf(demo.write_target, sizeof demo.write_target, "@%s/lastlap.qzdemo", track_folder);
        demo.write_is_default = 0;
    } else {
        snprintf(demo.write_target, sizeof demo.write_target, "%s", default_demo_file);
        demo.write_is_default = 1;
    }
    // On failure demo.recording stays 0, which turns the later write and finish calls into no-ops.
    if (!vfs_save_begin(&demo.write, demo.write_target)) {
        report_file_problem("Not recording a demo: %s can't be written", shown_game_name(demo.write_target));
        return;
    }
    demo.recording = 1;
    // Taken slots get consecutive numbers: if slots 0, 3 and 5 are recorded they become riders 0,
    // 1 and 2, and the others get -1. The descriptions below are written in the same slot order,
    // so the number in a state entry is also the position of the rider's description.
    int32_t count = 0;
    for (int32_t s = 0; s < RIDER_SLOTS; s++) {
        const int take = race.riders[s] && recorded_kind(race.slot_kinds[s]);
        demo.recorded_index[s] = take ? count++ : -1;
    }
    demo.recorded_rider_count = count;
    demo.recorded_race_length = race_status.race_length;
    demo.recorded_laps = race_status.laps;
    demo.recorded_gate_drop = race.gate_drop_tic;
    vfs_file* f = demo.write.stream;
    char line[DEMO_LINE_BYTES];
    // The length is kept because finish_demo_recording() may only overwrite this line with one of
    // the same length.
    demo.first_line_length =
        (uint32_t)format_demo_first_line(line, sizeof line, count, demo.recorded_race_length, demo.recorded_laps,
                                         demo.recorded_gate_drop);
    vfs_puts(f, line);
    vfs_printf(f, "%s\n", track_folder);
    for (int32_t s = 0; s < RIDER_SLOTS; s++)
        if (demo.recorded_index[s] >= 0) write_description(f, s);
    // The first block has none before it, so its length is stored as it is.
    demo.previous_written_length = 0;
}

// Sampling and writing run at different rates: the block of tic 32 normally carries a simulated
// rider's frames of tics 20, 24, 28 and 32. A forced call does both at once, whatever the tic.
void write_demo_tic(int forced)
{
    if (!demo.recording) return;
    const int32_t t = race.current_tic;
    if (!forced && t % 4 != 0) return;
    // Only riders driven here are encoded. Recorded slots of other kinds contribute the frames
    // already pending in their histories.
    for (int32_t s = 0; s < RIDER_SLOTS; s++) {
        const int32_t kind = race.slot_kinds[s];
        if (!race.riders[s] || (kind != SLOT_SIMULATED && kind != SLOT_ROBOT)) continue;
        uint8_t frame[RIDER_FRAME_BYTES];
        encode_rider_frame(race.riders[s], frame);
        add_state_to_history(s, frame, t);
    }
    if (!forced && t % 16 != 0) return;
    int32_t pending = 0;
    for (int32_t s = 0; s < RIDER_SLOTS; s++)
        if (demo.recorded_index[s] >= 0) pending += state_histories[s].pending;
    if (pending == 0) return;

    // One write for the whole block: 160 slots of 128 entries at most.
    static uint8_t block[(int)DEMO_BLOCK_HEAD_BYTES + (int)RIDER_SLOTS * (int)HISTORY_ENTRIES * (int)DEMO_ENTRY_BYTES];
    // The payload is built behind room left for the head, whose length is known only at the end.
    uint8_t* p = block + DEMO_BLOCK_HEAD_BYTES;
    for (int32_t s = 0; s < RIDER_SLOTS; s++) {
        if (demo.recorded_index[s] < 0) continue;
        state_history& h = state_histories[s];
        for (int32_t k = h.pending - 1; k >= 0; k--) {
            // Frames go out oldest first from a ring. With 128 entries, newest at 1 and 4 pending,
            // the indices are 126, 127, 0 and 1. The second modulo is needed because % keeps the
            // sign in C++: -2 % 128 is -2. The block buffer has room for at most HISTORY_ENTRIES
            // pending frames per slot.
            const int32_t at = ((h.newest - k) % HISTORY_ENTRIES + HISTORY_ENTRIES) % HISTORY_ENTRIES;
            // An entry is one byte of rider number, four bytes of tic, then the frame.
            p[0] = (uint8_t)demo.recorded_index[s];
            put_demo_int32(p + 1, h.tics[at]);
            memcpy(p + 5, h.frames[at], RIDER_FRAME_BYTES);
            p += DEMO_ENTRY_BYTES;
        }
        // Marks the frames as written, so the next block starts after them.
        h.pending = 0;
    }
    const int32_t length = (int32_t)(p - block) - DEMO_BLOCK_HEAD_BYTES;
    // The same head and chain step as in write_block_head(), done in place so that head and
    // payload go out in one write.
    put_demo_int32(block, length ^ demo.previous_written_length);
    put_demo_int32(block + 4, t);
    block[8] = DEMO_BLOCK_STATES;
    demo.previous_written_length = length;
    vfs_write(demo.write.stream, block, (int32_t)(p - block));
    // Hands the block on at once, so that a recording cut short still has the blocks up to here.
    vfs_flush(demo.write.stream);
}

// Event blocks share the length chain with the state blocks and may fall between any two of them.
// A length of 0 writes a head alone.
void write_demo_record(int kind, const void* data, int32_t length)
{
    if (!demo.recording || length < 0) return;
    write_block_head(demo.write.stream, length, race.current_tic, kind);
    vfs_write(demo.write.stream, data, length);
}

void finish_demo_recording()
{
    if (!demo.recording) return;
    // Cleared first, so that the early return below also leaves no recording running.
    demo.recording = 0;
    vfs_file* f = demo.write.stream;
    // Line 1 again with the values of the race: only when it keeps its
    // length, so the track line after it is never touched.
    char line[DEMO_LINE_BYTES];
    const uint32_t length =
        (uint32_t)format_demo_first_line(line, sizeof line, demo.recorded_rider_count, race_status.race_length,
                                         race_status.laps, race.gate_drop_tic);
    // A longer line would run into the track line and a shorter one would leave the old line's end
    // behind it.
    if (length == demo.first_line_length && length > 0) {
        if (vfs_flush(f) == 0 && vfs_seek(f, 0)) vfs_puts(f, line);
    } else {
        log_printf("%s: the race's values would change the header's length; it keeps the values it started with\n",
                   demo.write_target);
    }
    if (demo.demo_name[0]) {
        // A named recording goes to its name; the default demo and its
        // backups stay as they were.
        const int n = snprintf(demo.write.name, sizeof demo.write.name, "@demos/%.1000s", demo.demo_name);
        (void)n;
        // The name serves one recording; the next one goes to its usual file unless it is named
        // again.
        demo.demo_name[0] = 0;
    } else {
        // The new file must be completely written before any backup moves; otherwise a failed
        // write would already have renamed the old default demo away.
        if (!vfs_save_complete(&demo.write)) {
            report_file_problem("The demo %s was not kept: writing it failed", shown_game_name(demo.write_target));
            return;
        }
        // A time trial's lap file has no backups and is simply replaced.
        if (demo.write_is_default) rotate_demo_backups(demo_backup_count);
    }
    // Copied before the commit, so the message does not depend on what demo.write holds
    // afterwards.
    char target[sizeof demo.write.name];
    snprintf(target, sizeof target, "%.1000s", shown_game_name(demo.write.name));
    if (!vfs_save_commit(&demo.write)) report_file_problem("The demo %s was not kept", target);
}

// Only stores the name; finish_demo_recording() applies it. A second call before then replaces the
// first name.
void namedemo(const char* argument)
{
    if (!demo.recording || race_status.time_trial) {
        console_print("Not currently recording a demo");
        return;
    }
    const char* start = argument ? argument : "";
    while (*start && isspace((unsigned char)*start)) start++;
    // Only the first word counts; whatever follows the next white space is ignored.
    size_t length = 0;
    while (start[length] && !isspace((unsigned char)start[length])) length++;
    // "@demos/" and ".qzdemo" must fit around it in a file name.
    if (length + 8 > sizeof demo.demo_name || length + 16 > sizeof demo.write.name) {
        console_print("Name too long");
        return;
    }
    // The check above left room for the word, the 7 characters of the suffix and the terminator,
    // so neither this copy nor the suffix added below can overflow.
    char word[sizeof demo.demo_name];
    memcpy(word, start, length);
    word[length] = 0;
    // The name lands in the demos folder and nowhere else.
    if (length == 0 || strchr(word, '/') || strchr(word, '\\') || strstr(word, "..")) {
        console_print("Demo names are plain file names");
        return;
    }
    const char* suffix = ".qzdemo";
    const size_t s = strlen(suffix);
    // For "lap.qzdemo" the last 7 of 10 characters are compared, from offset 3. The length test
    // comes first, as a shorter word would put the offset before its start. Case matters.
    const int has_suffix = length >= s && strcmp(word + length - s, suffix) == 0;
    memcpy(demo.demo_name, word, length + 1);
    if (!has_suffix) memcpy(demo.demo_name + length, suffix, s + 1);
    console_print("Demo name updated");
}
