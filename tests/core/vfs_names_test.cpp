/*
 * Checks where "@" names lead, for reading, writing, saving and renaming, and how the game data is
 * found and verified. Most tests build an index_world, put files into its home and data folders,
 * and run the calls in a child process, whose printed text or exit code carries the results back.
 * The parent then looks at the files left on disk and at the log. Environment changes and globals
 * such as expected_game_data_digest are set inside the child, so they don't reach later tests.
 */
#include "core/alloc.h"
#include "core/digest.h"
#include "core/file_index.h"
#include "core/game_data.h"
#include "core/process_memory.h"
#include "core/vfs.h"
#include "core/vfs_save.h"
#include "tests/core/index_fixtures.h"

#include "stock_data_digest.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(AtNames, WritesLandInTheHomeFolderWithTheirFolders)
{
    index_world world;
    auto result = world.run([] {
        vfs_file* stream = vfs_open("@demos/new/default.qzdemo", "wb");
        if (!stream)
            return 1;
        vfs_printf(stream, "demo %d", 7);
        vfs_close(stream);
        return 0;
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(read_whole_file(world.home() + "demos/new/default.qzdemo"), "demo 7");
}

TEST(AtNames, NamesLeadingOutsideTheRootsOpenNothing)
{
    index_world world;
    world.put("secret.txt", "outside");
    world.put_data("inside/ok..name.txt", "inside");
    auto result = world.run([&] {
        // Each name tries another way out: a leading "..", one that climbs past a folder that
        // exists, backslashes, an absolute path and a drive letter with or without a slash.
        const char* names[] = { "@../secret.txt", "@inside/../../secret.txt", "@..\\secret.txt",
                                "@/etc/passwd", "@\\etc\\passwd", "@C:/secret.txt", "@c:secret.txt" };
        file_index_build();
        int opened = 0;
        for (const char* name : names) {
            vfs_file* read = vfs_open(name, "rb");
            vfs_file* write = vfs_open(name, "wb");
            opened += (read != nullptr) + (write != nullptr);
            vfs_close(read);
            vfs_close(write);
            opened += vfs_rename("@inside/ok..name.txt", name);
        }
        // Dots inside a name are fine.
        vfs_file* fine = vfs_open("@inside/ok..name.txt", "rb");
        printf("opened=%d fine=%d\n", opened, fine != nullptr);
        vfs_close(fine);
        vfs_shutdown();
        return 0;
    });
    EXPECT_EQ(result.output, "opened=0 fine=1\n");
    EXPECT_EQ(read_whole_file(world.folder / "secret.txt"), "outside");
    // The home folder is share/Velmoor, so "@../secret.txt" taken literally would have been
    // written here.
    EXPECT_FALSE(std::filesystem::exists(world.folder.path + "/share/secret.txt"));
    std::string log = read_whole_file(world.log());
    EXPECT_NE(log.find("Refusing file name @../secret.txt: it leads outside the game folders\n"), std::string::npos) << log;
}

// Symbolic links inside the game folders may point anywhere inside them
// (and a home folder may itself be a link), but a link leading out of them,
// to a file or to a folder, opens nothing, looked up directly or through the
// file index.
TEST(AtNames, SymbolicLinksLeadingOutsideTheRootsOpenNothing)
{
    index_world world;
    world.put("secret.txt", "outside");
    world.put("elsewhere/f.txt", "outside too");
    world.put_home("tracks/t/real.txt", "in the home folder");
    world.put_data("stock.txt", "in the game data");
    const std::string track = world.home() + "tracks/t/";
    // This link and the next stay inside the roots: one points to its neighbour, the other from
    // the home folder to the game data.
    std::filesystem::create_symlink("real.txt", track + "alias.txt");
    std::filesystem::create_symlink(world.data() + "stock.txt", track + "stock.txt");
    std::filesystem::create_symlink(world.folder.path + "/secret.txt", track + "secret.txt");
    // Four steps up from tracks/t pass tracks, Velmoor and share and end in the world's folder,
    // where secret.txt lies outside the roots.
    std::filesystem::create_symlink("../../../../secret.txt", track + "climb.txt");
    std::filesystem::create_symlink(world.folder.path + "/elsewhere", track + "elsewhere");
    std::filesystem::create_symlink(world.folder.path + "/share", world.folder.path + "/linked-share");
    auto result = world.run([&] {
        // The root is now named through a link. A check that compares a file's real path with this
        // name as written would refuse even real.txt.
        setenv("XDG_DATA_HOME", (world.folder.path + "/linked-share").c_str(), 1);
        // The first round looks the names up directly, the second after the index is built, and
        // both have to print the same.
        for (int indexed = 0; indexed < 2; ++indexed) {
            if (indexed)
                file_index_build();
            for (const char* name : { "real", "alias", "stock", "secret", "climb", "elsewhere/f" }) {
                char* text = file_to_string((std::string("@tracks/t/") + name + ".txt").c_str());
                printf("%s:%s ", name, text ? text : "-");
                checked_free(text);
            }
        }
        vfs_shutdown();
        return 0;
    });
    const std::string once = "real:in the home folder alias:in the home folder stock:in the game data secret:- "
                             "climb:- elsewhere/f:- ";
    EXPECT_EQ(result.output, once + once);
    std::string log = read_whole_file(world.log());
    EXPECT_NE(log.find("secret.txt: it leads outside the game folders (to " + world.folder.path + "/secret.txt)"),
              std::string::npos)
        << log;
}

// No write leaves the home folder by a link inside it: a link planted under
// a save's temporary name is replaced, not written through; a folder linking
// out and a file that is a link are refused before anything is emptied. A
// home folder that is itself a link is written as usual.
TEST(AtNames, WritesNeverFollowSymbolicLinksOutOfTheHomeFolder)
{
    index_world world;
    world.put("victim.txt", "precious");
    world.put("elsewhere/keep.txt", "kept");
    world.put_home("tracks/t/terrain.hf", "old header");
    const std::string track = world.home() + "tracks/t/";
    // This is the name under which the save writes until it is committed, so following the link
    // would put the new header into victim.txt.
    std::filesystem::create_symlink(world.folder.path + "/victim.txt", track + "terrain.hf.tmp");
    std::filesystem::create_symlink(world.folder.path + "/victim.txt", track + "direct");
    std::filesystem::create_symlink(world.folder.path + "/elsewhere", track + "out");
    std::filesystem::create_symlink(world.folder.path + "/share", world.folder.path + "/linked-share");
    auto result = world.run([&] {
        setenv("XDG_DATA_HOME", (world.folder.path + "/linked-share").c_str(), 1);
        vfs_save save;
        int saved = vfs_save_begin(&save, "@tracks/t/terrain.hf");
        if (saved) {
            vfs_printf(save.stream, "new header");
            saved = vfs_save_commit(&save);
        }
        int opened = 0;
        // These cover a link to a file, an existing file behind a linked folder, and a new file
        // there, which would show up in elsewhere.
        for (const char* name : { "@tracks/t/direct", "@tracks/t/out/keep.txt", "@tracks/t/out/new.txt" }) {
            vfs_file* stream = vfs_open(name, "wb");
            opened += stream != nullptr;
            vfs_close(stream);
        }
        // The home folder is still reached through linked-share, so this write shows that a link
        // above the root is no reason to refuse.
        vfs_file* inside = vfs_open("@tracks/t/fresh", "wb");
        printf("%d %d %d", saved, opened, inside != nullptr);
        vfs_close(inside);
        return 0;
    });
    EXPECT_EQ(result.output, "1 0 1");
    EXPECT_EQ(read_whole_file(track + "terrain.hf"), "new header");
    EXPECT_EQ(read_whole_file(world.folder / "victim.txt"), "precious");
    EXPECT_EQ(read_whole_file(world.folder / "elsewhere/keep.txt"), "kept");
    EXPECT_FALSE(std::filesystem::exists(world.folder.path + "/elsewhere/new.txt"));
    EXPECT_TRUE(std::filesystem::exists(track + "fresh"));
    std::string log = read_whole_file(world.log());
    EXPECT_NE(log.find("Can't write @tracks/t/out/new.txt: it leads outside the home folder"), std::string::npos) << log;
}

// A FIFO or a folder under a name the game writes in the home folder is no
// file to write: the open is refused at once rather than waiting for a
// reader (the alarm turns a wait into a failure), and the log says why.
TEST(AtNames, WritesRefuseWhatIsNotARegularFile)
{
    index_world world;
    world.put_home("keep.txt", "kept");
    ASSERT_EQ(mkfifo((world.home() + "pipe.txt").c_str(), 0600), 0);
    std::filesystem::create_directories(world.home() + "folder.txt");
    auto result = world.run([&] {
        // Unhandled, the alarm signal kills the child before it prints its count, so the output
        // check fails.
        alarm(5);
        int opened = 0;
        // "wb" and "ab" would wait for a reader on the FIFO. On Linux "r+b" opens one without
        // waiting, so there only a look at the file's type leads to a refusal.
        for (const char* name : { "@pipe.txt", "@folder.txt" })
            for (const char* mode : { "wb", "ab", "r+b" }) {
                vfs_file* stream = vfs_open(name, mode);
                opened += stream != nullptr;
                vfs_close(stream);
            }
        printf("%d", opened);
        return 0;
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, "0");
    std::string log = read_whole_file(world.log());
    EXPECT_NE(log.find("Can't write @pipe.txt: it is not a regular file"), std::string::npos) << log;
}

TEST(Rename, ReplacesTheTargetAndKeepsItWhenTheRenameFails)
{
    index_world world;
    world.put_home("demos/default.qzdemo", "newest");
    world.put_home("demos/Demo1.qzdemo", "older");
    world.put_home("keep.txt", "kept");
    auto result = world.run([] {
        // The target is asked for as demo1 while the disk has Demo1. A plain rename on a file
        // system that tells case apart would leave both files.
        printf("%d", vfs_rename("@demos/default.qzdemo", "@demos/demo1.qzdemo"));
        printf("%d\n", vfs_rename("@missing.txt", "@keep.txt"));
        return 0;
    });
    // The text is two results side by side, 1 for the rename and 0 for the missing source, not the
    // number ten.
    EXPECT_EQ(result.output, "10\n");
    EXPECT_FALSE(std::filesystem::exists(world.home() + "demos/default.qzdemo"));
    // The existing target (in another case) is the one replaced.
    EXPECT_EQ(read_whole_file(world.home() + "demos/Demo1.qzdemo"), "newest");
    EXPECT_FALSE(std::filesystem::exists(world.home() + "demos/demo1.qzdemo"));
    EXPECT_EQ(read_whole_file(world.home() + "keep.txt"), "kept");
}

TEST(FileToString, ReadsUpToTheLimitAndRefusesMore)
{
    index_world world;
    // One byte below the limit is the largest file accepted: the limit is 16777216, and the
    // expected length is 16777215. A file of exactly the limit is refused.
    world.put_data("fits.bin", std::string(file_to_string_limit - 1, 'f'));
    world.put_data("big.bin", std::string(file_to_string_limit, 'b'));
    world.put_data("pack.saf", saf_bytes({ { "member.txt", "just this" }, { "next.txt", "not this" } }));
    auto result = world.run([] {
        char* fits = file_to_string("@fits.bin");
        char* big = file_to_string("@big.bin");
        // member.txt exists only inside pack.saf, so it is looked up after the index is built.
        file_index_build();
        char* member = file_to_string("@member.txt");
        printf("%zu %s %s\n", fits ? strlen(fits) : 0, big ? "big" : "NULL", member ? member : "NULL");
        checked_free(fits);
        checked_free(member);
        vfs_shutdown();
        return 0;
    });
    EXPECT_EQ(result.output, "16777215 NULL just this\n");
    EXPECT_NE(read_whole_file(world.log()).find("File @big.bin too long for file_to_string\n"), std::string::npos);
}

std::string hex_digest_of(const std::string& bytes)
{
    ripemd160_context context;
    ripemd160_init(&context);
    ripemd160_update(&context, bytes.data(), (uint32_t)bytes.size());
    ripemd160_final(&context);
    // 20 bytes give 40 digits and a terminating zero. Each snprintf writes 2 digits and a zero
    // that the next one overwrites; the last starts at 38 and ends at index 40.
    char hex[41];
    for (int i = 0; i < 20; ++i)
        snprintf(hex + 2 * i, 3, "%02x", context.digest[i]);
    return hex;
}

TEST(GameData, AcceptedOnlyWithTheExpectedDigest)
{
    // Only the first 1,048,576 bytes count.
    std::string archive = saf_bytes({ { "a.txt", pattern_bytes(game_data_digest_bytes) } });
    // The member alone is as long as the digested range, so with the archive's own bytes the file
    // is longer and the digest covers just its start.
    std::string digest = hex_digest_of(archive.substr(0, game_data_digest_bytes));
    // Text behind the range changes nothing, while another first byte is refused. A wrong archive
    // in the home folder doesn't end the search; the one in the game data is still taken.
    struct { const char* why; std::string home, data; int want; } cases[] = {
        { "in the game data", "", archive, 1 },
        { "changed after the digested bytes", "", archive + "tail", 1 },
        { "one byte changed", "", "4" + archive.substr(1), 0 },
        { "wrong one at home, right one in the game data", "other", archive, 1 },
        { "none", "", "", 0 },
    };
    for (const auto& c : cases) {
        index_world world;
        if (!c.home.empty())
            world.put_home("zzzz.saf", c.home);
        if (!c.data.empty())
            world.put_data("zzzz.saf", c.data);
        // Neither fresh nor the share folder in it exists yet, so the start has to make the whole
        // chain of folders.
        std::string fresh_home = world.folder.path + "/fresh/share";
        auto result = world.run([&] {
            if (!c.home.empty())
                setenv("XDG_DATA_HOME", (world.folder.path + "/share").c_str(), 1);
            else
                setenv("XDG_DATA_HOME", fresh_home.c_str(), 1);
            unsetenv("KAVO_LOGFILE");
            expected_game_data_digest = digest.c_str();
            // The function's result becomes the exit code, so here 1 means that the data was
            // accepted and 0 that it wasn't.
            return startup_log_and_find_data();
        });
        EXPECT_EQ(result.exit_code, c.want) << c.why;
        // The home folder was made where needed and holds the log.
        std::string home = c.home.empty() ? fresh_home + "/Velmoor/" : world.home();
        EXPECT_TRUE(std::filesystem::exists(home + "lastlog.txt")) << c.why;
    }
}

TEST(GameData, TheGeneratedStockDataIsAcceptedAndReadable)
{
    std::string manifest = read_whole_file(VELMOOR_STOCK_MANIFEST);
    ASSERT_FALSE(manifest.empty());
    temp_folder home;
    auto result = run_in_subprocess([&] {
        setenv("XDG_DATA_HOME", home.path.c_str(), 1);
        setenv("QZ_HOME", VELMOOR_STOCK_DATA_FOLDER, 1);
        unsetenv("KAVO_LOGFILE");
        expected_game_data_digest = VELMOOR_STOCK_DATA_DIGEST;
        // The key the data was scrambled with comes from the data folder.
        use_scramble_key(nullptr);
        if (!startup_log_and_find_data())
            return 1;
        file_index_build();
        int kinds = 0;
        char name[512];
        int how;
        unsigned size;
        char digest[41];
        // The step counts on each line ending in a newline: after the last one it lands on the
        // terminating zero, which ends the loop.
        for (const char* line = manifest.c_str(); *line; line = strchr(line, '\n') + 1) {
            if (*line != '#' && sscanf(line, "%511s %d %u %40s", name, &how, &size, digest) == 4) {
                std::string at_name = std::string("@") + name;
                vfs_file* stream = vfs_open(at_name.c_str(), "rb");
                if (!stream) {
                    printf("%s does not open\n", name);
                    continue;
                }
                std::string bytes;
                char buffer[1000];
                int32_t got;
                while ((got = vfs_read(stream, buffer, sizeof buffer)) > 0)
                    bytes.append(buffer, (size_t)got);
                bool scrambled = vfs_is_scrambled(stream);
                vfs_close(stream);
                // Bit 1 of how marks scrambled data, so 2 and 3 have to report it and 0 and 1 must
                // not.
                if (bytes.size() != size || hex_digest_of(bytes) != digest || scrambled != ((how & 2) != 0))
                    printf("%s reads wrong\n", name);
                // Each kind that opens sets its own bit: kinds 0 to 3 give 1 + 2 + 4 + 8 = 15,
                // printed as f. A message about any file spoils the expected text as well.
                kinds |= 1 << how;
            }
        }
        vfs_shutdown();
        printf("kinds=%x\n", kinds);
        return 0;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
    // Plain, gzip, scrambled and gzip-then-scrambled are all there and read.
    EXPECT_EQ(result.output, "kinds=f\n");
}

TEST(ProcessMemory, LogsTheWorkingSetRange)
{
    index_world world;
    auto result = world.run([] {
        // Only 2 GiB of the 8 count: less 32 MiB that is 2113929216, the upper end in the log.
        // From 1536 MiB the same 32 MiB come off, which gives 1577058304; the lower end is 1 GiB
        // both times.
        tune_process_memory_for(8ull << 30);
        tune_process_memory_for(1536ull << 20);
        tune_process_memory_for(63ull << 20);
        tune_process_memory();
        return 0;
    });
    std::string log = read_whole_file(world.log());
    EXPECT_NE(log.find("Setting working set range to 1073741824 - 2113929216\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Setting working set range to 1073741824 - 1577058304\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Working set left alone - less than 64 MB physical memory\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Priority not changed"), std::string::npos) << log;
}

} // namespace
