// The pictures of the generated stock data load through the texture
// registry from "zzzz.saf", at the sizes the drawing code relies on.
#include "core/alloc.h"
#include "core/file_index.h"
#include "core/vfs.h"
#include "render/hud_textures.h"
#include "render/image_readers.h"
#include "render/texture_registry.h"
#include "tests/render/gl_recorder.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Runs in a subprocess because the environment, file index and texture registry are state of the
// whole process. A failed expectation there is not seen by the parent's test, so the child turns
// it into its exit code and the parent prints the child's output.
TEST(StockPictures, LoadThroughTheRegistryAtTheirSizes)
{
    subprocess_result result = run_in_subprocess([] {
        // Both variables are set before the index is built, so that it is built with these folders
        // in force.
        setenv("XDG_DATA_HOME", (make_temp_folder() + "/home").c_str(), 1);
        setenv("QZ_HOME", VELMOOR_STOCK_MODEL_FOLDER, 1);
        file_index_build();
        gl_recorder rec;
        start_recorded_layer(rec);
        load_hud_textures();
        EXPECT_NE(tach_texture, 0u);
        EXPECT_NE(shifter_texture, 0u);
        EXPECT_NE(pitboard_texture, 0u);
        EXPECT_NE(title_texture, 0u);
        for (const char* name : {"@colors/white.png", "@roost.png", "@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm",
                                 "@sky-w.ppm", "@sky-u.ppm", "@sky-env.ppm"})
            EXPECT_NE(load_texture(name), 0u) << name;

        struct expected {
            const char* name;
            int32_t width, height, channels;
        };
        const expected sizes[] = {
            {"@colors/white.png", 1, 1, 3}, {"@tach.png", 256, 256, 4},     {"@shifter.png", 256, 256, 4},
            {"@pitboard.png", 256, 256, 4}, {"@title.png", 1024, 512, 3},   {"@roost.png", 16, 16, 4},
            {"@sky-n.ppm", 128, 128, 3},    {"@sky-env.ppm", 128, 128, 3},
        };
        // The registry hands back only a texture name, so the sizes are checked by reading the
        // pictures again with the image readers.
        for (const expected& e : sizes) {
            uint8_t* pixels = nullptr;
            int32_t w = 0, h = 0, channels = 0;
            char* info = nullptr;
            // read_png reports the channel count, which is checked below. The RGB path has no such
            // output, so channels stays 0 and info stays null there.
            int read = e.channels == 4 ? read_png(e.name, &pixels, &w, &h, &channels, &info)
                                       : load_image_rgb(e.name, &pixels, &w, &h);
            EXPECT_EQ(read, 1) << e.name;
            EXPECT_EQ(w, e.width) << e.name;
            EXPECT_EQ(h, e.height) << e.name;
            if (e.channels == 4) {
                EXPECT_EQ(channels, 4) << e.name;
            }
            if (read && e.channels == 3) {
                // The white texture is white; the sky's top row is blue.
                if (e.width == 1) {
                    EXPECT_EQ(pixels[0] + pixels[1] + pixels[2], 3 * 255);
                }
                // Compares blue with red in the first pixel; among the three-channel pictures
                // listed, only the sky ones are 128 wide.
                if (e.width == 128) {
                    EXPECT_GT(pixels[2], pixels[0]) << e.name;
                }
            }
            if (read && e.channels == 4) {
                // Clear corners: the dial is round, the board and the digits
                // leave the corner of the texture empty.
                EXPECT_EQ(pixels[3], 0) << e.name;
            }
            checked_free(pixels);
            checked_free(info);
        }
        purge_textures(1);
        vfs_shutdown();
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

} // namespace
