// Tells the files the build makes for itself from the game's own, for the
// tests that check the game-data folder holds nothing but game files.
#pragma once
#include <string>

// Whether a file name (relative to a game folder) is one the build makes
// for itself: its bookkeeping, objects, libraries, tests, tools and the
// program itself.
inline bool is_build_artefact(const std::string& name)
{
    static const char* const parts[] = { "CMakeFiles/", "CMakeCache", ".ninja", "cmake_install", "CTestTestfile",
                                         "compile_commands", "tests/", "bench/", "generated/", "tools/" };
    static const char* const endings[] = { ".o", ".a", ".d", ".stamp", ".manifest", "private_key" };
    for (const char* part : parts)
        if (name.find(part) != std::string::npos)
            return true;
    for (const std::string ending : endings)
        if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    return name == "velmoor";
}
