// The drawable half of a rider: texture variants picking their models, the
// group defaults, the normal and specular maps, the plate colours and the
// plate's share of the texture memory, on a real GL context over a folder
// of small model and texture files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bike/bike_assembly.h"
#include "bike/bike_info.h"
#include "bike/rider_accessors.h"
#include "bike/rider_assets.h"
#include "bike/rider_slot.h"
#include "core/search_roots.h"
#include "render/image_readers.h"
#include "render/model.h"
#include "render/texture_registry.h"
#include "render/texture_upload.h"
#include "tests/bike/race_world.h"
#include "tests/render/real_context.h"
#include "tests/support/subprocess.h"
#include "tests/terrain/console_capture.h"

namespace {

// Only the part after the last slash is searched, and both dashes must be there: "@cr-red.png" has
// one and gives no variant. A third dash changes nothing, so "@cr-red-x-y.png" still gives "red".
TEST(TextureVariant, TakesTheTextBetweenTheFirstTwoDashesOfTheFileName)
{
    struct row {
        const char* name;
        int found;
        const char* variant;
    };
    const row rows[] = {
        {"@cr125.png", 0, ""},
        {"@cr-red.png", 0, ""},
        {"@cr-red-x.png", 1, "red"},
        {"@cr-red-x-y.png", 1, "red"},
        {"@my-paint/cr-blue-1.png", 1, "blue"}, // dashes of the folder do not count
        {"@my-paint/cr.png", 0, ""},
    };
    for (const row& r : rows) {
        char variant[64] = "";
        EXPECT_EQ(texture_name_variant(r.name, variant, sizeof variant), r.found) << r.name;
        // The buffer is checked only when a variant was found; what it holds otherwise is left
        // open.
        if (r.found) {
            EXPECT_STREQ(variant, r.variant) << r.name;
        }
    }
}

// A colour is three numbers, each held to 0..1, multiplied by 255 and cut to a whole number, not
// rounded.
TEST(PlateColours, InfoKeysClampScaleAndTruncate)
{
    struct row {
        const char* info;
        unsigned char background[3], foreground[3];
    };
    // 0.5 x 255 = 127.5 gives 127 and 0.999 x 255 = 254.745 gives 254, while 2 and -1 are first
    // held to 1 and 0. The keys are independent, and each is found even with other text around it.
    const row rows[] = {
        {"", {255, 255, 255}, {0, 0, 0}},
        {"[numberbackground:1,0.5,0]", {255, 127, 0}, {0, 0, 0}},
        {"x [numberforeground:2,-1,0.999] y", {255, 255, 255}, {255, 0, 254}},
        {"[numberbackground:0.1,0.2]", {255, 255, 255}, {0, 0, 0}}, // two numbers: default kept
        {"[numberbackground:0,0,0][numberforeground:1,1,1]", {0, 0, 0}, {255, 255, 255}},
        {"[numberbackground:nan,0.5,-nan]", {0, 127, 0}, {0, 0, 0}}, // NaN is 0
    };
    for (const row& r : rows) {
        // The caller supplies the defaults, white behind black, and a key that is missing or
        // incomplete must leave all three of its bytes as they are.
        unsigned char background[3] = {255, 255, 255}, foreground[3] = {0, 0, 0};
        read_plate_colours(r.info, background, foreground);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(background[i], r.background[i]) << r.info;
            EXPECT_EQ(foreground[i], r.foreground[i]) << r.info;
        }
    }
}

// Without a GL context a rider is still created, with its number but no models, plate or bike
// texture. The tests below open their contexts in child processes, so none of them can leave one
// behind for this test.
TEST(RiderAssets, NoneWithoutTheGlLayer)
{
    race_world world;
    rider_slot* slot = create_rider("cr125", 2, 1, "7", nullptr, nullptr, "@cr-red-x.png", nullptr);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->frame_model, nullptr);
    EXPECT_EQ(slot->plate_texture, 0u);
    EXPECT_EQ(rider_get_bike_texture(slot), nullptr);
    EXPECT_STREQ(rider_get_number(slot), "7");
    free_rider(slot);
}

// One small triangle: enough for a model that loads.
const char triangle[] = "3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n";
// A 4 x 4 image in the plain-text PPM format, all one colour, so that an ordinary string can be
// written out as a texture file.
const char picture[] = "P3 4 4 255\n"
                       "10 20 30 10 20 30 10 20 30 10 20 30\n10 20 30 10 20 30 10 20 30 10 20 30\n"
                       "10 20 30 10 20 30 10 20 30 10 20 30\n10 20 30 10 20 30 10 20 30 10 20 30\n";

// A game-data folder of its own, read by a child process (the search roots
// are decided once per process) with a real GL context.
class RiderAssetFiles : public ::testing::Test {
protected:
    std::string root = make_temp_folder();
    // The table row that names the files: the tests create them under the names create_rider will
    // look for.
    const bike_info* row = bike_info_lookup("cr125");

    // put makes folders only below data, so data itself must exist first. It and home sit side by
    // side, which keeps the game files apart from the user's own data.
    void SetUp() override
    {
        ASSERT_NE(row, nullptr);
        mkdir((root + "/data").c_str(), 0755);
        mkdir((root + "/home").c_str(), 0755);
    }

    // `name` is an '@' name; folders are made as needed.
    void put(const std::string& name, const std::string& text)
    {
        // The '@' stands for the data folder, so it is dropped and the rest is appended.
        std::string path = root + "/data/" + name.substr(1);
        // "/data/" is 6 characters, so the search starts just past it and each later slash ends a
        // folder to make. "@paint/cr-red-x.ppm" makes only "paint". mkdir fails on a folder that
        // already exists, and that is ignored.
        for (size_t slash = path.find('/', root.size() + 6); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            mkdir(path.substr(0, slash).c_str(), 0755);
        FILE* f = fopen(path.c_str(), "wb");
        // A failed ASSERT returns from put but not from the test that called it, so the test goes
        // on with the file missing.
        ASSERT_NE(f, nullptr) << path;
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }

    // The models that follow the bike texture's variant as one group. Both the row's files and the
    // variant files are written from this list, so a model added to the group belongs here.
    std::vector<const char*> bike_models() const
    {
        return {row->frame_model,      row->side_plates_model, row->fork_upper_model,
                row->front_plate_model, row->fork_lower_model, row->swingarm_model};
    }

    // Writes what the row names except its bike texture. Each test decides whether that one
    // exists, and the fallback test relies on its absence.
    void put_row_assets()
    {
        for (const char* m : bike_models()) put(m, triangle);
        const char* others[] = {row->front_wheel_model, row->rear_wheel_model, row->head_model,
                                row->rider_body_model,  row->rider_body_fp_model, row->rider_plate_model};
        for (const char* m : others) put(m, triangle);
        const char* textures[] = {row->wheel_texture, row->head_texture, row->rider_body_texture};
        // The readers go by the file's first token, not its extension.
        for (const char* t : textures) put(t, picture);
    }

    // Runs `body` with the folder as the game data and a GL context; the
    // child's output carries what failed.
    void run(const std::function<std::string()>& body)
    {
        std::string data = root + "/data", home = root + "/home";
        subprocess_result result = run_in_subprocess([&] {
            // Set inside the child, so the parent's environment and the tests after this one are
            // not affected. Both variables must be in place before the search roots are built
            // again.
            setenv("QZ_HOME", data.c_str(), 1);
            setenv("XDG_DATA_HOME", home.c_str(), 1);
            free_search_roots(); // an earlier test of this process may have made them
            display* d = nullptr;
            open_real_context(&d, "Velmoor rider asset test", 64, gl_profile_core);
            // 3 means that there was no usable context, and 1, below, that a check failed, so the
            // exit code alone tells the two apart.
            if (!d || !white_texture) return 3;
            // Resets the race state and the rider slots and provides the physics world for the
            // riders that the body creates.
            race_world world;
            // A gtest failure raised in the child would be recorded only there. The body returns
            // its failures as text instead, which is printed so that the parent can show it.
            std::string failures = body();
            // Models and textures go while the context is still open, because GL objects can be
            // deleted only with their context current.
            release_models(1);
            purge_textures(1);
            end_frame(d);
            close_gl_display(d);
            printf("%s", failures.c_str());
            return failures.empty() ? 0 : 1;
        });
        EXPECT_EQ(result.exit_code, 0) << result.output;
    }
};

// Gives an empty string on success, so a body can add up its checks with += and an empty total
// means that all passed.
std::string check(bool ok, const std::string& what)
{
    return ok ? "" : what + "\n";
}

// Accepts a null model, so a part that failed to load shows up as "(none)" in a message and
// doesn't crash the child.
std::string model_name(const model* m)
{
    return m ? get_model_name(m) : "(none)";
}

TEST_F(RiderAssetFiles, RowDefaultsGiveEveryModelTheTexturesMapsAndPlateColours)
{
    put_row_assets();
    // Two forms of one name: a path on disk for the PNG writer, without the '@', and below it the
    // '@' name without its four-character extension, to which the map suffixes are added.
    std::string bike_png = root + "/data/" + (row->bike_texture + 1);
    std::string stem = std::string(row->bike_texture).substr(0, strlen(row->bike_texture) - 4);
    // The info file is named after the whole texture name, extension included, while the maps
    // replace the extension.
    put(stem + ".png.info", "[numberbackground:1,0,0]\n[numberforeground:0,0,1]\n");
    put(stem + "_norm.ppm", picture);
    put(stem + "_spec.png", "not an image"); // and no "_spec.ppm": no specular map
    run([&] {
        uint8_t rgb[4 * 4 * 3] = {};
        // put_row_assets leaves the bike texture out, so it is made here, before create_rider
        // looks for it.
        if (!write_png_rgb(bike_png.c_str(), rgb, 4, 4)) return std::string("can't write the bike texture");
        // With null for every texture name the rider takes the names in the row, which the checks
        // on the bike and head textures confirm.
        rider_slot* slot = create_rider("cr125", 4, 1, "123", nullptr, nullptr, nullptr, nullptr);
        std::string f;
        f += check(slot != nullptr, "no rider");
        if (!slot) return f;
        f += check(model_name(slot->frame_model) == row->frame_model, "frame " + model_name(slot->frame_model));
        const model* all[] = {slot->side_plates_model, slot->fork_upper_model,  slot->front_plate_model,
                              slot->fork_lower_model,  slot->swingarm_model,    slot->front_wheel_model,
                              slot->rear_wheel_model,  slot->head_model,        slot->rider_body_model,
                              slot->rider_body_fp_model, slot->rider_plate_model};
        for (const model* m : all) f += check(m != nullptr, "a part model is missing");
        const char* bike = rider_get_bike_texture(slot);
        f += check(bike && !strcmp(bike, row->bike_texture), "bike texture " + std::string(bike ? bike : "(none)"));
        f += check(slot->bike_texture[TEXTURE_NORMAL_MAP] != 0, "no bike normal map");
        // The file is there but is no image, so the map must stay 0 while the rest of the rider
        // loads as usual.
        f += check(slot->bike_texture[TEXTURE_SPECULAR_MAP] == 0, "a specular map from a broken file");
        const char* head = rider_get_head_texture(slot);
        f += check(head && !strcmp(head, row->head_texture), "head texture");
        f += check(rider_get_wheel_texture(slot) != nullptr, "no wheel texture");
        f += check(rider_get_rider_texture(slot) != nullptr, "no rider texture");
        f += check(slot->plate_texture != 0, "no plate");
        // 128 x 128 RGBA with every level down to 1 x 1: 87380 bytes, one
        // less than a fixed 87381 would take off.
        uint64_t plate = 0;
        // 65536 + 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 = 87380.
        for (int side = 128; side >= 1; side /= 2) plate += (uint64_t)side * side * 4;
        f += check(slot->plate_texture_bytes == plate, "plate bytes " + std::to_string(slot->plate_texture_bytes));
        // Read after creation, so it includes the other textures too. Freeing the rider must take
        // off the plate's bytes exactly and leave the rest counted.
        uint64_t before = texture_memory_bytes;
        free_rider(slot);
        f += check(texture_memory_bytes == before - plate, "memory after free " + std::to_string(texture_memory_bytes));
        // The slot is read after free_rider, so freeing has to clear the plate's handle and keep
        // the slot's storage readable.
        f += check(slot->plate_texture == 0, "plate kept");
        return f;
    });
}

// The plate's 87380 bytes are more than the 1000 then on the counter, so the subtraction has to
// stop at 0.
TEST_F(RiderAssetFiles, FreeingAfterATrackLoadResetNeverGoesBelowZero)
{
    put_row_assets();
    run([&] {
        rider_slot* slot = create_rider("cr125", 0, 1, "5", nullptr, nullptr, nullptr, nullptr);
        // Without a plate there would be nothing to take off, and the test would say nothing about
        // the limit.
        if (!slot || !slot->plate_texture) return std::string("no plate\n");
        texture_memory_bytes = 1000; // a track load counted afresh since the plate was made
        free_rider(slot);
        return check(texture_memory_bytes == 0, "memory " + std::to_string(texture_memory_bytes));
    });
}

// The texture "@paint/cr-red-x.ppm" has the variant "red" and the folder "paint", and the bike's
// models are taken from that folder with "-red" before their extension.
TEST_F(RiderAssetFiles, AVariantTextureInAFolderPicksItsModelsAndMaps)
{
    put_row_assets();
    put("@paint/cr-red-x.ppm", picture);
    // Each variant model in the texture's folder, named after the row's model.
    for (const char* m : bike_models()) {
        // Dropping the three characters of ".wq" makes room for the variant. A folder in the row's
        // own name is kept below "paint", and put creates it.
        std::string plain = m + 1; // without '@'
        put("@paint/" + plain.substr(0, plain.size() - 3) + "-red.wq", triangle);
    }
    std::string row_stem = std::string(row->bike_texture).substr(0, strlen(row->bike_texture) - 4);
    // Each map exists in only one of the two places searched, so finding both shows that both
    // places are tried: "cr-red-x" shortened to "cr-red" for one, and the row texture's name plus
    // "-red" for the other.
    put("@paint/cr-red_spec.ppm", picture); // the texture's own base with the variant
    put(row_stem + "-red_norm.ppm", picture); // the row texture's base with the variant
    run([&] {
        // Made before create_rider so that any warning during loading is caught.
        console_capture console;
        rider_slot* slot = create_rider("cr125", 9, 1, "1", nullptr, nullptr, "@paint/cr-red-x.ppm", nullptr);
        std::string f;
        if (!slot) return std::string("no rider\n");
        std::string frame = std::string(row->frame_model + 1);
        std::string expected = "@paint/" + frame.substr(0, frame.size() - 3) + "-red.wq";
        f += check(model_name(slot->frame_model) == expected, "frame " + model_name(slot->frame_model));
        const model* bike[] = {slot->side_plates_model, slot->fork_upper_model, slot->front_plate_model,
                               slot->fork_lower_model, slot->swingarm_model};
        // rfind with position 0 tests whether the name starts with the folder. The frame was
        // compared by its full name above; these parts need only the right folder and variant.
        for (const model* m : bike)
            f += check(model_name(m).rfind("@paint/", 0) == 0 && model_name(m).find("-red.wq") != std::string::npos,
                       "part " + model_name(m));
        const char* texture = rider_get_bike_texture(slot);
        f += check(texture && !strcmp(texture, "@paint/cr-red-x.ppm"), "texture");
        f += check(slot->bike_texture[TEXTURE_SPECULAR_MAP] != 0, "no specular map from the texture's base");
        f += check(slot->bike_texture[TEXTURE_NORMAL_MAP] != 0, "no normal map from the row texture's base");
        // Every model has its variant here, so nothing should be reported as missing.
        f += check(console.text().find("Warning") == std::string::npos, "warned: " + console.text());
        free_rider(slot);
        return f;
    });
}

// The group is all or nothing: with no frame for the variant, the bike's models all come from the
// row, even a part whose variant file exists.
TEST_F(RiderAssetFiles, AVariantWithoutModelsFallsBackToTheRowForTheWholeGroup)
{
    put_row_assets();
    put("@cr-blue-x.ppm", picture);
    // One variant model present: the group still falls back, since its frame
    // is missing.
    std::string swingarm = row->swingarm_model;
    // The texture is in no folder, so its variant models are looked for beside the row's own.
    put(swingarm.substr(0, swingarm.size() - 3) + "-blue.wq", triangle);
    run([&] {
        console_capture console;
        rider_slot* slot = create_rider("cr125", 159, 1, "1", nullptr, nullptr, "@cr-blue-x.ppm", nullptr);
        if (!slot) return std::string("no rider\n");
        std::string f;
        f += check(model_name(slot->frame_model) == row->frame_model, "frame " + model_name(slot->frame_model));
        f += check(model_name(slot->swingarm_model) == row->swingarm_model,
                   "swingarm " + model_name(slot->swingarm_model));
        // The blue texture file does exist, but it is dropped together with its models. The row's
        // texture takes its place, and as that was never written there is none to report.
        f += check(rider_get_bike_texture(slot) == nullptr, "the row's bike texture does not exist here");
        std::string frame = row->frame_model;
        // The warning names the variant's frame, the file whose absence made the group fall back.
        std::string warning = "Warning: Can't load " + frame.substr(0, frame.size() - 3) + "-blue.wq";
        f += check(console.text().find(warning) != std::string::npos, "no warning: " + console.text());
        // No "-blue" rider plate was written either, but that must pass without a message.
        f += check(console.text().find("rider_plate") == std::string::npos, "the rider plate warned");
        free_rider(slot);
        return f;
    });
}

} // namespace

namespace {

TEST(StockRiderAssets, EveryRowFindsAllItsGeneratedModels)
{
    // home is a new, empty folder, so files in the user's own data folder can't make up for a
    // model missing from the stock data.
    std::string data = stock_game_data_folder(), home = make_temp_folder();
    subprocess_result result = run_in_subprocess([&] {
        setenv("QZ_HOME", data.c_str(), 1);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        free_search_roots();
        display* d = nullptr;
        open_real_context(&d, "Velmoor stock rider test", 64, gl_profile_core);
        if (!d) return 3;
        race_world world;
        console_capture console;
        int failures = 0;
        for (const bike_info& row : bike_table) {
            // Slot 1 is used for every row, so each rider must be freed before the next is
            // created.
            rider_slot* slot = create_rider(row.name, 1, 1, "1", nullptr, nullptr, nullptr, nullptr);
            const model* parts[] = {slot->frame_model,       slot->side_plates_model, slot->fork_upper_model,
                                    slot->front_plate_model, slot->fork_lower_model,  slot->swingarm_model,
                                    slot->front_wheel_model, slot->rear_wheel_model,  slot->head_model,
                                    slot->rider_body_model,  slot->rider_body_fp_model, slot->rider_plate_model};
            // Goes on after a missing part, so that one run lists every gap in every row.
            for (const model* m : parts)
                if (!m) {
                    printf("%s: a part model is missing\n", row.name);
                    failures++;
                }
            free_rider(slot);
        }
        // Catches what the null checks can't: a file that failed to load although each model
        // pointer was filled, for instance after a fallback.
        if (console.text().find("Can't load") != std::string::npos) {
            printf("%s\n", console.text().c_str());
            failures++;
        }
        // As in the runs above, models and textures are released before the display that owns
        // their context is closed.
        release_models(1);
        purge_textures(1);
        end_frame(d);
        close_gl_display(d);
        return failures ? 1 : 0;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

} // namespace
