// stock_data: writes the stock game-data folder that the program runs on.
//   stock_data <game-data-folder> <private-key> <digest-header> <manifest>
// Every file the game needs is a row of `stock_files` below: its name as the
// game opens it ('@' name without the '@'), how it is stored, whether it is
// a member of "zzzz.saf" or a loose file, and the function that makes its
// bytes. To add a file, write that function and add its row.
//
// The output is deterministic except for scrambled data, whose per-file key
// comes from the system's randomness and whose header is sealed with the
// build's own private key (made at build time, never committed). Beside the
// data the generator writes a header with the digest of "zzzz.saf" (compiled
// into the program, which accepts no other data) and a manifest of every file
// with the digest of its plain bytes (read by the tests).
#include "core/digest.h"
#include "core/game_data.h"
#include "tools/scrambler.h"
#include "tools/stock_appearance.h"
#include "tools/stock_pictures.h"
#include "tools/stock_sounds.h"
#include "tools/stock_series.h"
#include "tools/stock_shape_files.h"
#include "tools/stock_track.h"
#include "tools/stock_track_extras.h"
#include "tools/stock_track_map.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The values are bits: 1 is gzip and 2 is scrambling, so 3 is both. store tests the bits,
// storage_suffix is indexed by the value and the manifest prints it as a number, so renumbering
// affects all three and whatever reads the manifest.
enum storage { stored_plain = 0, stored_gzip = 1, stored_scrambled = 2, stored_gzip_scrambled = 3 };

// Indexed by storage. The suffixes stand in the order in which store applies the layers, so a
// reader takes them off from the right: ".gz.scram" is unscrambled first, then unzipped.
const char* const storage_suffix[] = { "", ".gz", ".scram", ".gz.scram" };

struct stock_file {
    // Given without a storage suffix; main adds that to the stored name and leaves it out of the
    // manifest.
    const char* name;
    storage how;
    // Members are collected and packed at the end. A loose file is written at once under the
    // folder and lies outside the bytes that the archive digest is taken from.
    bool in_archive;
    // Returns the plain bytes, before any storage layer. It takes no arguments, so rows that
    // differ by a parameter use template instances, such as bike_png for each make.
    std::string (*make)();
};

// The one row of stock_files that is stored loose, so this text can be read in the folder without
// unpacking the archive.
std::string about_text()
{
    return "Velmoor stock game data\n"
           "\n"
           "The build makes this folder with tools/stock_data. The program accepts\n"
           "game data only when zzzz.saf here is the archive its own build made.\n";
}

std::string archive_text()
{
    return "This file is a plain member of zzzz.saf.\n"
           "Members are read in place from the archive; a loose file of the same\n"
           "name in the home folder or the game-data folder takes precedence.\n";
}

// Long and repetitive, as compressed data usually is.
std::string compressed_text()
{
    // The numbered lines bring this to 6743 bytes. Only the digits differ from line to line, so a
    // stretch that is lost or repeated in reading shows as a break in the sequence.
    std::string text = "This file is stored gzip-compressed inside zzzz.saf.\n";
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + " of the compressed member\n";
    return text;
}

// These are 145 bytes, one more than nine 16-byte blocks. Scrambling therefore writes ten blocks,
// the last with a single byte of text and 15 zeros before encryption, and the stored file takes 64
// + 160 = 224 bytes.
std::string scrambled_text()
{
    return "This file is stored scrambled inside zzzz.saf.\n"
           "Its header is sealed with the build's private key and opened with\n"
           "the public key in scramble.key.\n";
}

std::string compressed_scrambled_text()
{
    // With both layers applied, the length sealed in the header is that of the gzip data, not the
    // 3255 bytes of this text.
    std::string text = "This file is gzip-compressed and then scrambled inside zzzz.saf.\n";
    for (int i = 0; i < 100; ++i)
        text += "row " + std::to_string(i) + " read through both layers\n";
    return text;
}

// main walks the rows in order, so this is also the order of the members in the archive and of the
// manifest lines, and a new row shifts the data behind it. Names are not compared with each other
// or with the appearance and track files added later, so a repeated one would be packed twice.
const stock_file stock_files[] = {
    { "about.txt", stored_plain, false, about_text },
    { "stock/archive.txt", stored_plain, true, archive_text },
    { "stock/compressed.txt", stored_gzip, true, compressed_text },
    { "stock/scrambled.txt", stored_scrambled, true, scrambled_text },
    { "stock/compressed_scrambled.txt", stored_gzip_scrambled, true, compressed_scrambled_text },
    { "colors/white.png", stored_plain, true, stock_pictures::white_png },
    { "tach.png", stored_plain, true, stock_pictures::tach_png },
    { "shifter.png", stored_plain, true, stock_pictures::shifter_png },
    { "pitboard.png", stored_plain, true, stock_pictures::pitboard_png },
    { "title.png", stored_plain, true, stock_pictures::title_png },
    { "roost.png", stored_plain, true, stock_pictures::roost_png },
    { "sky-n.ppm", stored_gzip, true, stock_pictures::sky_n_ppm },
    { "sky-e.ppm", stored_gzip, true, stock_pictures::sky_e_ppm },
    { "sky-s.ppm", stored_gzip, true, stock_pictures::sky_s_ppm },
    { "sky-w.ppm", stored_gzip, true, stock_pictures::sky_w_ppm },
    { "sky-u.ppm", stored_gzip, true, stock_pictures::sky_u_ppm },
    { "sky-env.ppm", stored_gzip, true, stock_pictures::sky_env_ppm },
    // The bikes' textures, each painted in its make's colour, and the
    // wheels', riders', heads' and starting gates' (every stock model takes
    // its colours from the swatch grid these share).
    { "125sx.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_SX> },
    { "250sx.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_SX> },
    { "250sxf.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_SX> },
    { "250sxfv2013.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_SX> },
    { "250sxfv2016.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_SX> },
    { "350sxf.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_SX> },
    { "350sxfv2013.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_SX> },
    { "350sxfv2016.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_SX> },
    { "450sxf.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_SX> },
    { "450sxfv2013.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_SX> },
    { "450sxfv2016.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_SX> },
    { "cr125.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_CR> },
    { "cr250.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_CR> },
    { "crf250.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_CR> },
    { "crf250v2010.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_CR> },
    { "crf250v2014.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_CR> },
    { "crf250v2018.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_CR> },
    { "crf450.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_CR> },
    { "crf450v2013.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_CR> },
    { "crf450v2017.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_CR> },
    { "fc250.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_FC> },
    { "fc450.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_FC> },
    { "kx125.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_KX> },
    { "kx250.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_KX> },
    { "kx250f.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_KX> },
    { "kx250fv2013.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_KX> },
    { "kx250fv2017.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_KX> },
    { "kx450f.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_KX> },
    { "kx450fv2012.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_KX> },
    { "kx450fv2016.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_KX> },
    { "rm125.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_RM> },
    { "rm250.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_RM> },
    { "rmz250.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_RM> },
    { "rmz250v2010.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_RM> },
    { "rmz250v2016.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_RM> },
    { "rmz450.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_RM> },
    { "rmz450v2017.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_RM> },
    { "rmz450v2018.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_RM> },
    { "yz125.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_YZ> },
    { "yz250.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_YZ> },
    { "yz250f.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_YZ> },
    { "yz250f_se.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_YZ> },
    { "yz250fv2010.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_YZ> },
    { "yz250fv2014.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_YZ> },
    { "yz250fv2018.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_YZ> },
    { "yz450f.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_YZ> },
    { "yz450fv2010.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_YZ> },
    { "yz450fv2014.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_YZ> },
    { "yz450fv2018.png", stored_plain, true, stock_pictures::bike_png<stock_swatches::MAKE_YZ> },
    { "wheels.png", stored_plain, true, stock_pictures::parts_png },
    { "rider_body.png", stored_plain, true, stock_pictures::parts_png },
    { "rider_head.png", stored_plain, true, stock_pictures::parts_png },
    { "startgate.ppm", stored_plain, true, stock_pictures::start_gate_ppm },
    // The sun's lens flare: a glow with streaks, a halo ring and soft ghosts.
    { "flares/glow.png", stored_plain, true, stock_appearance::flare_glow_png },
    { "flares/ring.png", stored_plain, true, stock_appearance::flare_ring_png },
    { "flares/disc.png", stored_plain, true, stock_appearance::flare_disc_png },
    // Engine sounds: a description per bike class, two waveform tables and
    // their waveforms.
    { "default50.braap", stored_plain, true, stock_sounds::description_50 },
    { "default125.braap", stored_plain, true, stock_sounds::description_125 },
    { "default250.braap", stored_plain, true, stock_sounds::description_250 },
    { "default250f.braap", stored_plain, true, stock_sounds::description_250f },
    { "default450f.braap", stored_plain, true, stock_sounds::description_450f },
    { "sounds/four_stroke.soundtable", stored_plain, true, stock_sounds::table<stock_sounds::four_stroke> },
    { "sounds/two_stroke.soundtable", stored_plain, true, stock_sounds::table<stock_sounds::two_stroke> },
    { "sounds/four_stroke_0_0.raw", stored_gzip, true, stock_sounds::waveform<stock_sounds::four_stroke, 0, 0> },
    { "sounds/four_stroke_0_1.raw", stored_gzip, true, stock_sounds::waveform<stock_sounds::four_stroke, 0, 1> },
    { "sounds/four_stroke_1_0.raw", stored_gzip, true, stock_sounds::waveform<stock_sounds::four_stroke, 1, 0> },
    { "sounds/four_stroke_1_1.raw", stored_gzip, true, stock_sounds::waveform<stock_sounds::four_stroke, 1, 1> },
    { "sounds/four_stroke_2_0.raw", stored_gzip, true, stock_sounds::waveform<stock_sounds::four_stroke, 2, 0> },
    { "sounds/four_stroke_2_1.raw", stored_gzip, true, stock_sounds::waveform<stock_sounds::four_stroke, 2, 1> },
    { "sounds/two_stroke_0_0.raw", stored_gzip, true, stock_sounds::waveform<stock_sounds::two_stroke, 0, 0> },
    { "sounds/two_stroke_0_1.raw", stored_gzip, true, stock_sounds::waveform<stock_sounds::two_stroke, 0, 1> },
    { "sounds/two_stroke_1_0.raw", stored_gzip, true, stock_sounds::waveform<stock_sounds::two_stroke, 1, 0> },
    { "sounds/two_stroke_1_1.raw", stored_gzip, true, stock_sounds::waveform<stock_sounds::two_stroke, 1, 1> },
    { "sounds/two_stroke_2_0.raw", stored_gzip, true, stock_sounds::waveform<stock_sounds::two_stroke, 2, 0> },
    { "sounds/two_stroke_2_1.raw", stored_gzip, true, stock_sounds::waveform<stock_sounds::two_stroke, 2, 1> },
    { stock_shape_files::file_name(STOCK_FRAME), stored_plain, true, stock_shape_files::make<STOCK_FRAME> },
    { stock_shape_files::file_name(STOCK_FORK_UPPER), stored_plain, true, stock_shape_files::make<STOCK_FORK_UPPER> },
    { stock_shape_files::file_name(STOCK_FORK_LOWER), stored_plain, true, stock_shape_files::make<STOCK_FORK_LOWER> },
    { stock_shape_files::file_name(STOCK_SWINGARM), stored_plain, true, stock_shape_files::make<STOCK_SWINGARM> },
    { stock_shape_files::file_name(STOCK_FRONT_WHEEL), stored_plain, true, stock_shape_files::make<STOCK_FRONT_WHEEL> },
    { stock_shape_files::file_name(STOCK_REAR_WHEEL), stored_plain, true, stock_shape_files::make<STOCK_REAR_WHEEL> },
    { stock_shape_files::file_name(STOCK_RIDER), stored_plain, true, stock_shape_files::make<STOCK_RIDER> },
    { stock_shape_files::file_name(STOCK_START_GATE), stored_plain, true, stock_shape_files::make<STOCK_START_GATE> },
    // The stock track's title and trackside cameras, and the small second track.
    { "tracks/stock/desc", stored_plain, true, stock_track::desc_text },
    { "tracks/stock/cameras", stored_plain, true, stock_track::cameras_text },
    { "tracks/field/desc", stored_plain, true, stock_track::field::desc_text },
    { "tracks/field/cameras", stored_plain, true, stock_track::field::cameras_text },
    { "tracks/field/terrain.hf", stored_gzip, true, stock_track::field::heightfield_text },
    { "tracks/field/tileinfo", stored_plain, true, stock_track::field::tileinfo },
    { "tracks/field/tilemap", stored_gzip, true, stock_track::field::tilemap_text },
    { "tracks/field/timing_gates", stored_plain, true, stock_track::field::timing_gates_text },
    // Each track's map picture for the HUD, drawn from its terrain and course.
    { "tracks/stock/map.png", stored_plain, true, stock_track::stock_map_png },
    { "tracks/field/map.png", stored_plain, true, stock_track::field_map_png },
    { "tracks/field/lighting", stored_plain, true, stock_track::field::lighting_text },
    // A points series over both tracks.
    { stock_series::file_name, stored_plain, true, stock_series::series_text },
};

// A gzip member with a fixed header (no name, time 0), so the bytes depend
// only on the input.
bool gzip(const std::string& plain, std::string* out)
{
    z_stream z;
    // Null allocator fields make zlib use its own allocator. deflateInit2 reads them, so the
    // clearing has to come first.
    memset(&z, 0, sizeof z);
    // 31 is the largest window, 15 bits, plus 16, which asks for a gzip wrapper instead of a zlib
    // one. deflateSetHeader is not called, so zlib writes its default header, without a name or
    // time.
    if (deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound needs the initialised stream to count the wrapper. With room for the worst
    // case, a single deflate call with Z_FINISH can take all the input and end the stream.
    out->assign(deflateBound(&z, plain.size()) + 64, '\0');
    z.next_in = (Bytef*)plain.data();
    // zlib counts the input in 32 bits here, so plain must be below 4 GiB.
    z.avail_in = (uInt)plain.size();
    z.next_out = (Bytef*)out->data();
    z.avail_out = (uInt)out->size();
    int result = deflate(&z, Z_FINISH);
    // Cuts the buffer back to what was produced. A result other than Z_STREAM_END means the member
    // is incomplete, and it is reported only after the stream has been freed.
    out->resize(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END;
}

// Points scramble_data, which writes to a FILE, at a memory stream. Each call draws new random
// bytes for the header, so the same input doesn't give the same output twice. out is set only on
// success.
bool scramble(const scramble_key_pair& pair, const std::string& plain, std::string* out)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    if (!memory)
        return false;
    bool ok = scramble_data(&pair, plain.data(), (uint32_t)plain.size(), memory) == 1;
    // open_memstream brings buffer and size up to date when the stream is flushed or closed, so
    // they are read only after fclose.
    ok = fclose(memory) == 0 && ok;
    if (ok)
        out->assign(buffer, size);
    // The buffer comes from malloc and belongs to the caller, so it is freed when scrambling
    // failed too.
    free(buffer);
    return ok;
}

// Turns plain bytes into their stored form. With stored_plain neither test holds and the bytes are
// copied as they are; stored_gzip_scrambled takes both branches. out is written only once each
// requested layer has worked.
bool store(const scramble_key_pair& pair, const std::string& plain, storage how, std::string* out)
{
    std::string data = plain;
    if (how & stored_gzip) {
        if (!gzip(plain, &data))
            return false;
    }
    // This comes after gzip because encrypted bytes look random and would not shrink. The input is
    // data, which holds the gzip output if that layer ran.
    if (how & stored_scrambled) {
        std::string scrambled;
        if (!scramble(pair, data, &scrambled))
            return false;
        data = scrambled;
    }
    *out = data;
    return true;
}

bool write_file(const std::string& path, const std::string& bytes)
{
    std::error_code ignored;
    // An error here is left to fopen, which fails if the directory is missing. That also covers a
    // bare file name, whose parent path is empty.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the file only at fclose, so its result counts too, and it is called
    // whether or not fwrite succeeded.
    ok = fclose(file) == 0 && ok;
    if (!ok)
        fprintf(stderr, "Can't write %s\n", path.c_str());
    return ok;
}

std::string digest_hex(const std::string& bytes)
{
    ripemd160_context context;
    ripemd160_init(&context);
    // The length is passed as 32 bits, so bytes must be shorter than 4 GiB.
    ripemd160_update(&context, bytes.data(), (uint32_t)bytes.size());
    ripemd160_final(&context);
    char hex[41];
    // Each snprintf writes two digits and a terminator, which the next one overwrites. The last,
    // at i = 19, starts at 38 and puts the terminator at 40, the final place in hex.
    for (int i = 0; i < 20; ++i)
        snprintf(hex + 2 * i, 3, "%02x", context.digest[i]);
    return hex;
}

// The archive: one header line per member, "-", then the data back to back.
std::string pack_archive(const std::vector<std::pair<std::string, std::string>>& members)
{
    // Member a holding "hi" and member b holding "abc" give the lines "2 a", "3 b" and "-", then
    // "hiabc". No offsets are stored: b is found by adding up the sizes before it, so header and
    // data must grow in the same order.
    std::string header, data;
    for (const auto& [name, bytes] : members) {
        // The size is that of the stored bytes, after gzip and scrambling. A name must not hold a
        // newline, which ends its line.
        header += std::to_string(bytes.size()) + " " + name + "\n";
        data += bytes;
    }
    return header + "-\n" + data;
}

} // namespace

// Three passes fill members and manifest: the table, then the appearance variants, then the stock
// track's terrain. The archive, manifest and header are written only after all three have
// succeeded. The status is 2 for a wrong argument count and 1 for a failure.
int main(int argc, char** argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: stock_data <game-data-folder> <private-key> <digest-header> <manifest>\n");
        return 2;
    }
    std::string folder = argv[1];
    scramble_key_pair pair;
    // Read before anything is made, so an unreadable key stops the run with no output written.
    if (!read_private_key_file(argv[2], &pair)) {
        fprintf(stderr, "Can't read private key %s\n", argv[2]);
        return 1;
    }

    std::vector<std::pair<std::string, std::string>> members;
    // The fields are separated by spaces, so a file name with a space in it would add a field to
    // its line.
    std::string manifest = "# name storage plain-size plain-ripemd160\n";
    for (const stock_file& file : stock_files) {
        std::string plain = file.make(), stored;
        if (!store(pair, plain, file.how, &stored)) {
            fprintf(stderr, "Can't store %s\n", file.name);
            return 1;
        }
        // "sky-n.ppm" becomes "sky-n.ppm.gz", while a plain file keeps its name.
        std::string stored_name = std::string(file.name) + storage_suffix[file.how];
        if (file.in_archive)
            members.emplace_back(stored_name, stored);
        else if (!write_file(folder + "/" + stored_name, stored))
            return 1;
        // Size and digest are those of the plain bytes, so the lines of scrambled files stay the
        // same although their stored bytes change with each run.
        manifest += std::string(file.name) + " " + std::to_string(file.how) + " " + std::to_string(plain.size()) +
                    " " + digest_hex(plain) + "\n";
    }

    // The appearance variants of the Bike Setup screen, plain members.
    for (const auto& [name, plain] : stock_appearance::variant_files()) {
        members.emplace_back(name, plain);
        manifest += name + " " + std::to_string(stored_plain) + " " + std::to_string(plain.size()) + " " +
                    digest_hex(plain) + "\n";
    }

    // The stock track's terrain files, compressed inside the archive.
    for (const auto& [file_name, plain] : stock_track::track_files(stock_track::folder_name)) {
        // track_files is given the folder but the names it returns get the folder put in front
        // here, for the member and the manifest alike.
        std::string name = std::string(stock_track::folder_name) + "/" + file_name, stored;
        if (!store(pair, plain, stored_gzip, &stored)) {
            fprintf(stderr, "Can't store %s\n", name.c_str());
            return 1;
        }
        members.emplace_back(name + storage_suffix[stored_gzip], stored);
        manifest += name + " " + std::to_string(stored_gzip) + " " + std::to_string(plain.size()) + " " +
                    digest_hex(plain) + "\n";
    }

    std::string archive = pack_archive(members);
    // substr takes the whole archive if it is shorter than this. pack_archive puts sizes and names
    // first, so the digested stretch starts with the member list. A scrambled member that reaches
    // into it changes the digest from run to run, so the header has to come from the same run as
    // the archive.
    std::string digest = digest_hex(archive.substr(0, game_data_digest_bytes));
    std::string header = "// Made by the build (tools/stock_data): the digest of the first bytes\n"
                         "// of the zzzz.saf it generated, and of the stock bike collision shapes.\n"
                         "#pragma once\n"
                         "#define VELMOOR_STOCK_DATA_DIGEST \"" + digest + "\"\n" +
                         stock_shape_files::digest_define();
    // Stops at the first failure. The header comes last, so a new digest is written only once the
    // archive it describes has been.
    if (!write_file(folder + "/" + game_data_archive_name, archive) || !write_file(argv[4], manifest) ||
        !write_file(argv[3], header))
        return 1;
    return 0;
}
