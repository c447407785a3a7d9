// The file index at start-up: building it over 10,000 loose files in 100
// folders plus an archive of 10,000 members, against a plain recursive
// listing of the same tree with std::filesystem as the reference; and
// opening game files by '@' name once the index is built.
#include "core/file_index.h"
#include "core/vfs.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const int folders = 100;
const int files_per_folder = 100;
const int archive_members = 10000;
const int opens_per_iteration = 100000;

std::string tree_root;

void write_file(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        abort();
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

std::string loose_name(int i)
{
    return "folder" + std::to_string(i / files_per_folder) + "/file" + std::to_string(i % files_per_folder) + ".txt";
}

std::string member_name(int i)
{
    return "packed/member" + std::to_string(i) + ".txt";
}

// The game-data tree, made once per run; the home folder is empty.
void make_tree()
{
    if (!tree_root.empty())
        return;
    char pattern[] = "/tmp/velmoor-bench-XXXXXX";
    tree_root = mkdtemp(pattern);
    std::filesystem::create_directories(tree_root + "/home");
    std::filesystem::create_directories(tree_root + "/data");
    for (int f = 0; f < folders; ++f)
        std::filesystem::create_directories(tree_root + "/data/folder" + std::to_string(f));
    for (int i = 0; i < folders * files_per_folder; ++i)
        write_file(tree_root + "/data/" + loose_name(i), "loose " + std::to_string(i) + "\n");
    std::string header, data;
    for (int i = 0; i < archive_members; ++i) {
        std::string bytes = "member " + std::to_string(i) + "\n";
        header += std::to_string(bytes.size()) + " " + member_name(i) + "\n";
        data += bytes;
    }
    write_file(tree_root + "/data/stock.saf", header + "-\n" + data);
    setenv("XDG_DATA_HOME", (tree_root + "/home").c_str(), 1);
    setenv("QZ_HOME", (tree_root + "/data").c_str(), 1);
}

void remove_tree()
{
    if (!tree_root.empty())
        std::filesystem::remove_all(tree_root);
}

// What a directory listing alone costs: every name and size under the tree.
size_t reference_listing()
{
    size_t files = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(tree_root + "/data")) {
        if (item.is_regular_file()) {
            benchmark::DoNotOptimize(item.file_size());
            ++files;
        }
    }
    return files;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FileIndexBuild(benchmark::State& state)
{
    make_tree();
    double index_seconds = 0, reference_seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        file_index_build();
        index_seconds += seconds_since(start);
        state.PauseTiming();
        if (file_index_count() != folders * files_per_folder + 1 + archive_members)
            state.SkipWithError("the index misses files");
        vfs_shutdown();
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(reference_listing());
        reference_seconds += seconds_since(start);
        state.ResumeTiming();
    }
    state.counters["entries"] = folders * files_per_folder + 1 + archive_members;
    state.counters["ratio_to_filesystem_listing"] = index_seconds / reference_seconds;
}
BENCHMARK(BM_FileIndexBuild)->Unit(benchmark::kMillisecond);

// Half loose files, half archive members; a loose file opens straight from
// its root, a member only after the direct tries in both roots fail.
void BM_AtNameOpens(benchmark::State& state)
{
    make_tree();
    file_index_build();
    std::string names[200];
    for (int i = 0; i < 100; ++i) {
        names[2 * i] = "@" + loose_name(i * 97 % (folders * files_per_folder));
        names[2 * i + 1] = "@" + member_name(i * 89 % archive_members);
    }
    for (auto _ : state) {
        for (int i = 0; i < opens_per_iteration; ++i) {
            vfs_file* stream = vfs_open(names[i % 200].c_str(), "rb");
            if (!stream) {
                state.SkipWithError("an open failed");
                break;
            }
            vfs_close(stream);
        }
    }
    state.SetItemsProcessed(state.iterations() * opens_per_iteration);
    vfs_shutdown();
}
BENCHMARK(BM_AtNameOpens)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    remove_tree();
    return 0;
}
