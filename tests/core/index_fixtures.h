// Fixtures of the file index tests: a home folder and a game-data folder in
// a fresh temporary folder, archives built in memory, and a child process
// that sees only those two roots and logs into the fixture.
#pragma once
#include "tests/core/stream_fixtures.h"

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

using archive_members = std::vector<std::pair<std::string, std::string>>;

// A ".saf" archive: "<size> <name>" lines, "-", then the data.
inline std::string saf_bytes(const archive_members& members)
{
    std::string header, data;
    for (const auto& [name, bytes] : members) {
        header += std::to_string(bytes.size()) + " " + name + "\n";
        data += bytes;
    }
    return header + "-\n" + data;
}

struct index_world {
    temp_folder folder;
    std::string home() const { return folder.path + "/share/Velmoor/"; }
    std::string data() const { return folder.path + "/data/"; }
    std::string log() const { return folder.path + "/log.txt"; }

    // Writes a file under the folder, making its parents.
    void put(const std::string& relative, const std::string& bytes) const
    {
        std::string path = folder.path + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        write_file(path, bytes);
    }
    void put_home(const std::string& name, const std::string& bytes) const { put("share/Velmoor/" + name, bytes); }
    void put_data(const std::string& name, const std::string& bytes) const { put("data/" + name, bytes); }

    // Runs the body in a child whose roots are the fixture's folders.
    subprocess_result run(const std::function<int()>& body) const
    {
        std::filesystem::create_directories(home());
        std::filesystem::create_directories(data());
        return run_in_subprocess([&] {
            setenv("XDG_DATA_HOME", (folder.path + "/share").c_str(), 1);
            setenv("QZ_HOME", data().c_str(), 1);
            setenv("KAVO_LOGFILE", log().c_str(), 1);
            return body();
        });
    }
};
