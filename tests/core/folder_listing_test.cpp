#include "core/file_system.h"
#include "core/folder_listing.h"
#include "tests/core/stream_fixtures.h"

#include <cctype>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <vector>

namespace {

// Gives the folder a modification time long past, so that its listing is
// kept and only a change of the folder itself can make it be read again.
void make_old(const std::string& folder)
{
    timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0) << folder;
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = (char)tolower((unsigned char)c);
    return text;
}

// What a look-up must find, from a scan of its own: the least name in byte
// order that equals the wanted one ignoring case, "" for none.
std::string scanned(const std::string& folder, const std::string& wanted)
{
    std::string best;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (lower(name) == lower(wanted) && (best.empty() || name < best))
            best = name;
    }
    return best;
}

std::string looked_up(const std::string& folder, const std::string& wanted)
{
    char found[256];
    return find_in_folder_ignoring_case((folder + "/").c_str(), wanted.c_str(), wanted.size(), found) ? found : "";
}

TEST(FolderListing, LookUpsAfterAChangeFindWhatAFreshScanFinds)
{
    struct change {
        const char* what;
        std::function<void(const std::string&)> apply;
    };
    const std::vector<change> changes = {
        {"created", [](const std::string& f) { write_file(f + "/Fresh.png", "x"); }},
        {"renamed", [](const std::string& f) { std::filesystem::rename(f + "/old.png", f + "/new.png"); }},
        {"removed", [](const std::string& f) { std::filesystem::remove(f + "/gone.png"); }},
        {"case changed", [](const std::string& f) { std::filesystem::rename(f + "/case.png", f + "/CASE.png"); }},
        // A name that sorts before the one found so far takes its place.
        {"spelled twice", [](const std::string& f) { write_file(f + "/Twice.png", "x"); }},
        {"folder made", [](const std::string& f) { std::filesystem::create_directory(f + "/Fresh.PNG"); }},
    };
    const char* wanted[] = {"fresh.png", "OLD.png", "new.PNG", "gone.png", "case.png", "twice.png"};
    for (const change& c : changes) {
        temp_folder root;
        const std::string folder = root / "textures";
        std::filesystem::create_directory(folder);
        for (const char* name : {"old.png", "gone.png", "case.png", "twice.png"})
            write_file(folder + "/" + name, "x");
        make_old(folder);
        ASSERT_EQ(scanned(folder, "OLD.png"), "old.png");
        for (const char* name : wanted)
            EXPECT_EQ(looked_up(folder, name), scanned(folder, name)) << "before, " << name;
        c.apply(folder);
        for (const char* name : wanted)
            EXPECT_EQ(looked_up(folder, name), scanned(folder, name)) << c.what << ", " << name;
    }
}

TEST(FolderListing, AFolderReplacedUnderTheSameNameIsReadAgain)
{
    temp_folder root;
    const std::string folder = root / "tracks";
    std::filesystem::create_directory(folder);
    write_file(folder + "/Terrain.hf", "x");
    make_old(folder);
    EXPECT_EQ(looked_up(folder, "terrain.hf"), "Terrain.hf");
    // Another folder of the same name, given the same old time.
    std::filesystem::rename(folder, root / "was");
    std::filesystem::create_directory(folder);
    write_file(folder + "/TERRAIN.HF", "y");
    make_old(folder);
    EXPECT_EQ(looked_up(folder, "terrain.hf"), "TERRAIN.HF");
    std::filesystem::remove_all(folder);
    EXPECT_EQ(looked_up(folder, "terrain.hf"), "");
}

TEST(FolderListing, AFileWrittenIsReadBackInAnotherCase)
{
    temp_folder root;
    std::filesystem::create_directory(root / "demos");
    make_old(root / "demos");
    test_stream missing;
    EXPECT_FALSE(missing.open_path(root / "Demos/Lap.txt"));
    {
        test_stream out;
        ASSERT_TRUE(out.open_path(root / "DEMOS/lap.txt", "wb"));
        EXPECT_EQ(vfs_puts(out.stream, "lap 1"), 1);
    }
    test_stream in;
    ASSERT_TRUE(in.open_path(root / "Demos/LAP.TXT"));
    EXPECT_EQ(in.read_all(), "lap 1");
    // A folder written after its parent was looked in is found too.
    {
        test_stream out;
        ASSERT_TRUE(out.open_path(root / "demos/New/race.txt", "wb"));
    }
    test_stream deep;
    EXPECT_TRUE(deep.open_path(root / "DEMOS/new/RACE.txt"));
}

TEST(FolderListing, StoredVariantsKeepTheirOrderWhateverTheCase)
{
    struct {
        std::vector<const char*> files;
        const char* opened;
        const char* want; // "" when nothing opens
    } cases[] = {
        // A plain file in another case comes before a gzip copy spelled exactly.
        {{"tracks/Course", "tracks/course.gz"}, "tracks/course", "plain"},
        {{"Tracks/COURSE.GZ", "Tracks/course.scram"}, "tracks/Course", "gzip"},
        {{"tracks/course.Scram"}, "TRACKS/course", "scrambled"},
        // A folder of that name is no file: the variants after it are tried.
        {{"tracks/course/", "tracks/course.gz"}, "tracks/course", "gzip"},
        {{"Tracks/other"}, "tracks/course", ""},
        {{"other/course"}, "tracks/course", ""},
    };
    for (const auto& c : cases) {
        temp_folder root;
        for (const char* file : c.files) {
            const std::string path = root / file;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            const std::string name = lower(file);
            if (path.back() == '/')
                std::filesystem::create_directory(path);
            else if (name.ends_with(".gz"))
                write_file(path, gzip_bytes("gzip"));
            else if (name.ends_with(".scram"))
                write_file(path, scrambled_bytes("scrambled"));
            else
                write_file(path, "plain");
        }
        test_stream s;
        const bool opened = s.open_path(root / c.opened);
        EXPECT_EQ(opened, c.want[0] != 0) << c.files[0] << ", " << c.opened;
        if (opened) {
            EXPECT_EQ(s.read_all(), c.want) << c.files[0] << ", " << c.opened;
        }
    }
}

} // namespace
