// Reads arbitrary bytes as a points series file (first byte even) or as the
// standings of a fixed series of three robots (first byte odd), then ranks,
// writes the standings text and builds the next event's grid from what was
// read.
#include "race/points_series.h"
#include "race/track_list.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

char stock[] = "tracks/stock";
char field[] = "tracks/field";
char* folders[] = {stock, field};

std::string fixed_series()
{
    std::string text = "\"Cup\" 3 Novice 20 21 22 3\n";
    for (int e = 0; e < 3; e++) {
        text += "Round tracks/field 1 2\n";
        for (int i = 0; i < 80; i++) text += std::to_string(i < 40 ? 40 - i : (e == 2 && i == 40)) + " ";
    }
    return text;
}

void use(points_series* series)
{
    rank_series(series);
    std::vector<char> text(format_series_standings(series, nullptr, 0) + 1);
    format_series_standings(series, text.data(), text.size());
    int32_t grid[series_table_entries];
    series_next_grid(series, grid);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1u << 16)
        return 0;
    track_list = {folders, folders, 2};
    const char* text = (const char*)data + 1;
    points_series series;
    if (data[0] % 2 == 0) {
        if (parse_points_series(&series, text, size - 1, "@fuzz.series")) {
            use(&series);
            free_points_series(&series);
        }
    } else {
        const std::string fixed = fixed_series();
        if (parse_points_series(&series, fixed.data(), fixed.size(), "@fuzz.series")) {
            parse_series_standings(&series, text, size - 1);
            use(&series);
            free_points_series(&series);
        }
    }
    track_list = {};
    return 0;
}
