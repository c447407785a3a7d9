// Writes the stock track's terrain files into a folder:
//   terrain_gen <output folder> <track folder name>
// The track folder name is the folder as the game finds it under its data
// root; the texture names in "tileinfo" and "decals" are '@' names inside it.
#include <cstdio>

#include "tools/stock_track.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output folder> <track folder name>\n", argv[0]);
        return 2;
    }
    if (!stock_track::write_track(argv[1], argv[2])) {
        std::fprintf(stderr, "terrain_gen: can't write the terrain files into '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
