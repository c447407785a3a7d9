// Textures by '@' name through the search roots, in a child process whose
// roots are fresh folders: the white texture that ends mutual links, gzip
// variants, the HUD pictures, and a sidecar beside its image.
#include "render/hud_textures.h"
#include "render/texture_registry.h"
#include "tests/render/image_fixtures.h"
#include "tests/render/texture_test_gl.h"
#include "tests/support/subprocess.h"

#include "core/search_roots.h"
#include "core/file_index.h"
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Succeeds only if every byte was taken and the close worked too, since gzclose writes out what
// zlib still holds. The close comes first in the last line, so the file is closed even after a
// short write.
bool write_gzip(const std::string& path, const std::string& bytes)
{
    gzFile file = gzopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())) == static_cast<int>(bytes.size());
    return gzclose(file) == Z_OK && ok;
}

// Each row is side * 3 bytes of the same value.
png_fixture solid_png(int side, uint8_t value)
{
    return png_of(side, side, 8, PNG_COLOR_TYPE_RGB,
                  std::vector<std::vector<uint8_t>>(side, std::vector<uint8_t>(side * 3, value)));
}

TEST(TextureNames, AtNamesResolveThroughTheRoots)
{
    // The home folder is a "Velmoor" folder under the data home that the child sets below.
    const std::string root = make_temp_folder(), data = root + "/data/", home = root + "/share/Velmoor/";
    for (const char* folder : { "data/colors", "data/links", "share/Velmoor" })
        std::filesystem::create_directories(root + "/" + folder);
    ASSERT_TRUE(write_png_fixture(data + "colors/white.png", solid_png(1, 255)));
    ASSERT_TRUE(write_file(data + "links/a", "LINK @links/b"));
    ASSERT_TRUE(write_file(data + "links/b", "LINK @links/a\n"));
    // Only the gzip file is written, so asking for "@sky.w6" must find the variant with ".gz".
    ASSERT_TRUE(write_gzip(data + "sky.w6.gz", predictive_file(noise_image(4, 4, 3), 4, 4, 3)));
    for (const char* name : { "tach.png", "shifter.png", "pitboard.png" })
        ASSERT_TRUE(write_png_fixture(data + name, solid_png(4, 9)));
    // The home folder comes first.
    ASSERT_TRUE(write_png_fixture(home + "title.png", solid_png(2, 1)));
    // The sidecar lies beside the image and supplies its info text; the image itself carries none.
    ASSERT_TRUE(write_file(home + "title.png.info", "[compress]"));

    // Environment, search roots and file index belong to the whole process, so the names are
    // resolved in a child that can change them freely.
    subprocess_result result = run_in_subprocess([&] {
        setenv("XDG_DATA_HOME", (root + "/share").c_str(), 1);
        setenv("QZ_HOME", data.c_str(), 1);
        // Roots and index an earlier test of this process made are not these.
        free_search_roots();
        file_index_free();
        gl_recorder rec;
        start_texture_recorder(rec);
        // Each check owns one bit, so the exit code tells which failed: 6 would mean both links.
        // Seven bits stay within the range of an exit code.
        int failed = 0;
        texture_id white = load_texture("@colors/white.png");
        failed |= (white == 0) << 0;
        // The two links name each other, so both must end at the white texture.
        failed |= (load_texture("@links/a") != white) << 1;
        failed |= (load_texture("@links/b") != white) << 2;
        failed |= (load_texture("@sky.w6") == 0) << 3;
        load_hud_textures();
        failed |= (!tach_texture || !shifter_texture || !pitboard_texture || !title_texture) << 4;
        const char* info = get_texture_info_text(title_texture);
        // A missing info text is tested first, because strcmp can't take null.
        failed |= (!info || strcmp(info, "[compress]") != 0) << 5;
        failed |= (load_texture("@missing.png") != 0) << 6;
        purge_textures(1);
        return failed;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

} // namespace
