#include "core/alloc.h"
#include "core/vfs.h"
#include "core/vfs_save.h"
#include "tests/core/index_fixtures.h"

#include <string>

namespace {

// Writes `text` through a save of `name`, failing every write after `budget`
// bytes (negative: no failure). Prints whether the commit reported success.
int save_text(const char* name, const std::string& text, int64_t budget)
{
    vfs_save save;
    if (!vfs_save_begin(&save, name))
        return printf("begin failed\n"), 0;
    vfs_fail_writes_after(budget);
    vfs_printf(save.stream, "%s", text.c_str());
    int ok = vfs_save_commit(&save);
    vfs_fail_writes_after(-1);
    printf("%d", ok);
    return 0;
}

TEST(AtomicSave, AFailedWriteKeepsTheOldFileByteForByte)
{
    const std::string old_bytes = "xres=640\nyres=480\n";
    const std::string new_text(20000, 'n'); // larger than any stdio buffer
    // A failure at the first byte, inside the buffer and at the very last byte.
    for (int64_t budget : { int64_t(0), int64_t(100), int64_t(19999) }) {
        index_world world;
        world.put_home("config", old_bytes);
        auto result = world.run([&] { return save_text("@config", new_text, budget); });
        EXPECT_EQ(result.output, "0") << budget;
        EXPECT_EQ(read_whole_file(world.home() + "config"), old_bytes) << budget;
        EXPECT_FALSE(std::filesystem::exists(world.home() + "config.tmp")) << budget;
        EXPECT_NE(read_whole_file(world.log()).find("the old file is kept"), std::string::npos);
    }
}

TEST(AtomicSave, ACompleteWriteReplacesTheFileAndLeavesNoTemporary)
{
    index_world world;
    world.put_home("setups/Mine", "old");
    auto result = world.run([] {
        save_text("@setups/mine", "new settings\n", -1);
        save_text("@results.txt", "fresh\n", 20000);
        return 0;
    });
    EXPECT_EQ(result.output, "11");
    // The existing file, in its own case, is the one replaced.
    EXPECT_EQ(read_whole_file(world.home() + "setups/Mine"), "new settings\n");
    EXPECT_EQ(read_whole_file(world.home() + "results.txt"), "fresh\n");
    EXPECT_FALSE(std::filesystem::exists(world.home() + "setups/Mine.tmp"));
    EXPECT_FALSE(std::filesystem::exists(world.home() + "setups/mine.tmp"));
}

TEST(AtomicSave, ASetChangesNoFileWhenOneOfItFails)
{
    index_world world;
    world.put_home("tracks/t/terrain.hf", "old header");
    world.put_home("tracks/t/terrain.png", "old image");
    world.put_home("tracks/t/tilemap", "old tiles");
    for (int64_t budget : { int64_t(-1), int64_t(4) }) {
        auto result = world.run([&] {
            vfs_save saves[3];
            const char* names[] = { "@tracks/t/terrain.hf", "@tracks/t/terrain.png", "@tracks/t/tilemap" };
            for (int i = 0; i < 3; ++i)
                if (!vfs_save_begin(&saves[i], names[i]))
                    return 1;
            vfs_printf(saves[0].stream, "new header");
            vfs_printf(saves[1].stream, "new image");
            vfs_fail_writes_after(budget); // the third file is cut short
            vfs_printf(saves[2].stream, "new tiles");
            printf("%d", vfs_save_commit_all(saves, 3));
            return 0;
        });
        const bool fails = budget >= 0;
        EXPECT_EQ(result.output, fails ? "0" : "1");
        const char* kept = fails ? "old " : "new ";
        EXPECT_EQ(read_whole_file(world.home() + "tracks/t/terrain.hf"), std::string(kept) + "header");
        EXPECT_EQ(read_whole_file(world.home() + "tracks/t/terrain.png"), std::string(kept) + "image");
        EXPECT_EQ(read_whole_file(world.home() + "tracks/t/tilemap"), std::string(kept) + "tiles");
        for (const char* name : { "terrain.hf.tmp", "terrain.png.tmp", "tilemap.tmp" })
            EXPECT_FALSE(std::filesystem::exists(world.home() + "tracks/t/" + name)) << name;
        if (fails)
            break;
        world.put_home("tracks/t/terrain.hf", "old header");
        world.put_home("tracks/t/terrain.png", "old image");
        world.put_home("tracks/t/tilemap", "old tiles");
    }
}

// A set saved with a journal and cut short after any number of renames (as
// a program killed there would leave it) is finished by the next reader:
// every file is then the new one, and no temporary or journal is left. Cut
// before the journal is in place, the old set stays whole.
TEST(AtomicSave, ASetCutShortAmongItsRenamesIsFinishedByTheNextReader)
{
    const char* files[] = { "terrain.png", "terrain.hf", "tilemap" };
    for (int renames = 0; renames <= 4; ++renames) {
        index_world world;
        for (const char* file : files)
            world.put_home(std::string("tracks/t/") + file, std::string("old ") + file);
        auto result = world.run([&] {
            vfs_save saves[3];
            for (int i = 0; i < 3; ++i) {
                if (!vfs_save_begin(&saves[i], (std::string("@tracks/t/") + files[i]).c_str()))
                    return 1;
                vfs_printf(saves[i].stream, "new %s", files[i]);
            }
            vfs_fail_renames_after(renames); // the journal's rename is the first
            int committed = vfs_save_commit_set(saves, 3, "@tracks/t/terrain.saving");
            vfs_fail_renames_after(-1);
            printf("%d", committed);
            // What a reader of the set finds on disk at this point.
            for (const char* file : files) {
                char* text = file_to_string((std::string("@tracks/t/") + file).c_str());
                printf(" %s", text ? text : "-");
                checked_free(text);
            }
            printf(" %d", vfs_save_finish_set("@tracks/t/terrain.saving"));
            return 0;
        });
        std::string expected_disk;
        for (int i = 0; i < 3; ++i)
            expected_disk += std::string(renames >= i + 2 ? " new " : " old ") + files[i];
        EXPECT_EQ(result.output, std::string(renames >= 4 ? "1" : "0") + expected_disk + " 1") << renames;
        const char* kept = renames == 0 ? "old " : "new ";
        for (const char* file : files) {
            EXPECT_EQ(read_whole_file(world.home() + "tracks/t/" + file), kept + std::string(file)) << renames;
            EXPECT_FALSE(std::filesystem::exists(world.home() + "tracks/t/" + file + ".tmp")) << renames;
        }
        EXPECT_FALSE(std::filesystem::exists(world.home() + "tracks/t/terrain.saving")) << renames;
        EXPECT_FALSE(std::filesystem::exists(world.home() + "tracks/t/terrain.saving.tmp")) << renames;
    }
}

// A journal is only ever a list of files of its own folder: names with a
// folder in them are not renamed, and a file that is no journal is left
// alone.
TEST(AtomicSave, AJournalRenamesOnlyFilesOfItsFolder)
{
    index_world world;
    world.put_home("tracks/t/terrain.saving",
                   "files of one save, to be renamed in this order\n../../config\n/tmp/x\nsub/a\n..\ntilemap\n");
    world.put_home("config.tmp", "planted");
    world.put_home("tracks/t/sub/a.tmp", "planted");
    world.put_home("tracks/t/tilemap.tmp", "new tiles");
    world.put_home("tracks/u/terrain.saving", "something else\ntilemap\n");
    world.put_home("tracks/u/tilemap.tmp", "kept aside");
    auto result = world.run([] {
        printf("%d%d", vfs_save_finish_set("@tracks/t/terrain.saving"), vfs_save_finish_set("@tracks/u/terrain.saving"));
        return 0;
    });
    EXPECT_EQ(result.output, "10");
    EXPECT_EQ(read_whole_file(world.home() + "tracks/t/tilemap"), "new tiles");
    EXPECT_FALSE(std::filesystem::exists(world.home() + "config"));
    EXPECT_FALSE(std::filesystem::exists(world.home() + "tracks/t/sub/a"));
    EXPECT_FALSE(std::filesystem::exists(world.home() + "tracks/t/terrain.saving"));
    EXPECT_FALSE(std::filesystem::exists(world.home() + "tracks/u/tilemap"));
    EXPECT_TRUE(std::filesystem::exists(world.home() + "tracks/u/terrain.saving"));
    std::string log = read_whole_file(world.log());
    EXPECT_NE(log.find("refusing ../../config"), std::string::npos) << log;
}

TEST(AtomicSave, AbortRemovesTheTemporary)
{
    index_world world;
    world.put_home("config", "kept");
    auto result = world.run([] {
        vfs_save save;
        if (!vfs_save_begin(&save, "@config"))
            return 1;
        vfs_printf(save.stream, "partial");
        vfs_save_abort(&save);
        return 0;
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(read_whole_file(world.home() + "config"), "kept");
    EXPECT_FALSE(std::filesystem::exists(world.home() + "config.tmp"));
}

// A home folder that cannot be created (its parent is a file, which stops
// even a superuser) makes writes fail with the folder named; the game-data
// folder is never written instead.
TEST(HomeFolderWrites, AnUnwritableHomeFailsAndTheGameFolderStaysUntouched)
{
    index_world world;
    world.put("blocker", "a file, not a folder");
    world.put_data("config", "game data");
    auto result = world.run([&] {
        setenv("XDG_DATA_HOME", (world.folder.path + "/blocker").c_str(), 1);
        vfs_file* stream = vfs_open("@config", "wb");
        vfs_save save;
        int saved = vfs_save_begin(&save, "@results.txt");
        printf("%d%d", stream != nullptr, saved);
        vfs_close(stream);
        return 0;
    });
    EXPECT_EQ(result.output, "00");
    EXPECT_EQ(read_whole_file(world.data() + "config"), "game data");
    EXPECT_FALSE(std::filesystem::exists(world.data() + "results.txt"));
    EXPECT_FALSE(std::filesystem::exists(world.data() + "results.txt.tmp"));
    std::string log = read_whole_file(world.log());
    EXPECT_NE(log.find("Can't write @config: the home folder " + world.folder.path + "/blocker/Velmoor/ can't be written"),
              std::string::npos)
        << log;
}

} // namespace
