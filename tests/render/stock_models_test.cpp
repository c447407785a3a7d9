// The generated stock models read back whole: every part present, no
// triangle dropped, and the rider bodies skinned to their nine bones.
#include "render/model.h"

#include "core/vfs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

TEST(StockModels, EveryGeneratedModelReadsWithoutLoss)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VELMOOR_STOCK_MODEL_FOLDER)) {
        std::string path = entry.path().string();
        if (entry.path().extension() != ".wq")
            continue;
        files++;
        SCOPED_TRACE(path);
        vfs_file* stream = vfs_open(path.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        model* m = read_model_stream(stream, path.c_str());
        vfs_close(stream);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(degenerate_triangle_count, 0);
        bool skinned = path.find("rider_body") != std::string::npos;
        for (const mesh_part* p = m; p; p = p->next_part) {
            EXPECT_GT(p->triangle_count, 0);
            EXPECT_EQ(p->bone_count, skinned ? 9 : 0);
            for (int32_t v = 0; v < p->vertex_count && skinned; v++) {
                const float* w = p->bone_weights + 4 * v;
                EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1, 1e-6);
                EXPECT_FLOAT_EQ(w[0], 1) << "one bone per limb";
            }
            // A reflective part is the last of its model, so the normal pass
            // draws every other part.
            if (p->shininess == -1) {
                EXPECT_EQ(p->next_part, nullptr);
            }
        }
        free_model(m);
    }
    EXPECT_GT(files, 100);
}

} // namespace
