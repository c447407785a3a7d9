// The generated stock models read back whole: every part present, no
// triangle dropped, and the rider bodies skinned to their nine bones; and
// their levels of detail, found and chosen as the program does, spare the
// triangles of far riders.
#include "render/model.h"

#include "core/file_index.h"
#include "core/vfs.h"
#include "render/command_queue.h"
#include "render/model_draw.h"
#include "render/render_options.h"
#include "render/shader_programs.h"
#include "tests/render/gl_recorder.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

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

// The models one rider of a bike family is drawn with.
std::vector<std::string> rider_models(const std::string& family)
{
    std::vector<std::string> names;
    for (const char* part : { "_frame", "_fork_upper", "_fork_lower", "_swingarm", "_side_plates", "_front_plate" })
        names.push_back(family + part + ".wq");
    for (const char* shared : { "front_wheel", "rear_wheel", "rider_head", "rider_body", "rider_plate" })
        names.push_back(std::string(shared) + ".wq");
    return names;
}

// The triangles GL was asked to draw since the recording was last cleared.
long triangles_drawn(gl_recorder& rec)
{
    qzglPlayQueue();
    long triangles = 0;
    for (const gl_call& c : rec.calls)
        if (c.name == "DrawElements")
            triangles += static_cast<long>(c.args[1]) / 3;
    rec.calls.clear();
    return triangles;
}

TEST(StockModels, AFarRiderDrawsAboutATenthOfTheTriangles)
{
    // The game data: every stock model, found through the file index as the
    // program finds them.
    const std::string root = make_temp_folder();
    mkdir((root + "/data").c_str(), 0755);
    std::vector<std::string> families;
    for (const auto& entry : std::filesystem::directory_iterator(VELMOOR_STOCK_MODEL_FOLDER)) {
        const std::string file = entry.path().filename().string();
        if (entry.path().extension() != ".wq")
            continue;
        std::filesystem::copy_file(entry.path(), root + "/data/" + file);
        const std::string frame = "_frame.wq";
        if (file.size() > frame.size() && file.compare(file.size() - frame.size(), frame.size(), frame) == 0)
            families.push_back(file.substr(0, file.size() - frame.size()));
    }
    ASSERT_GT(families.size(), 10u);

    // Each line: family, then per model its triangles beside the camera and
    // 100 feet away.
    subprocess_result result = run_in_subprocess([&] {
        setenv("XDG_DATA_HOME", (root + "/home").c_str(), 1);
        setenv("QZ_HOME", (root + "/data").c_str(), 1);
        gl_recorder rec;
        start_recorded_layer(rec);
        file_index_build();
        // The default "Model Geometric Detail" of 50 gives scale 1, bias 0.
        render_options.model_lod_scale = 1;
        render_options.model_lod_bias = 0;
        model_camera_position[0] = model_camera_position[1] = model_camera_position[2] = 0;
        for (const std::string& family : families) {
            printf("%s", family.c_str());
            for (const std::string& name : rider_models(family)) {
                model* m = get_model(("@" + name).c_str());
                if (!m) {
                    printf(" missing:%s\n", name.c_str());
                    return 1;
                }
                printf(" %s", name.c_str());
                for (float distance : { 6.0f, 100.0f }) {
                    const float position[3] = { distance * 0.6f, 0, distance * 0.8f };
                    triangles_drawn(rec);
                    qzglUseProgram(slot_norm_spec_lit);
                    draw_model(m, position);
                    qzglUseProgram(slot_norm_env);
                    draw_model_reflective(m, position);
                    printf(" %ld", triangles_drawn(rec));
                }
            }
            printf("\n");
        }
        release_models(1);
        return 0;
    });
    ASSERT_EQ(result.exit_code, 0) << result.output;

    // The full model's triangles, read from its own file.
    auto full_triangles = [](const std::string& name) {
        const std::string path = std::string(VELMOOR_STOCK_MODEL_FOLDER) + "/" + name;
        vfs_file* stream = vfs_open(path.c_str(), "rb");
        model* m = stream ? read_model_stream(stream, path.c_str()) : nullptr;
        if (stream)
            vfs_close(stream);
        long triangles = 0;
        for (const mesh_part* p = m; p; p = p->next_part)
            triangles += p->triangle_count;
        if (m)
            free_model(m);
        return triangles;
    };
    std::istringstream lines(result.output);
    std::string line;
    size_t riders = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string family, name;
        fields >> family;
        if (std::find(families.begin(), families.end(), family) == families.end())
            continue;
        SCOPED_TRACE(family);
        riders++;
        long near_total = 0, far_total = 0;
        long near, far;
        while (fields >> name >> near >> far) {
            SCOPED_TRACE(name);
            EXPECT_EQ(near, full_triangles(name)) << "beside the camera: the full model";
            const bool plate = name.find("plate") != std::string::npos;
            if (!plate) {
                EXPECT_LT(far, near) << "a coarser level far away";
            }
            near_total += near;
            far_total += far;
        }
        EXPECT_GT(near_total, 1000);
        EXPECT_LE(far_total * 100, near_total * 11) << far_total << " of " << near_total;
    }
    EXPECT_EQ(riders, families.size()) << result.output;
}

} // namespace
