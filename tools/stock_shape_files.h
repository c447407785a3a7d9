// The stock collision shape files (".shp"): the seven shapes every bike row
// names and the starting gate's, written from the shape data the bike code
// keeps, and the digest of the seven bike shapes that the program checks at
// start-up before it lets a rider race online.
#pragma once
#include <cstdio>
#include <string>

#include "core/digest.h"

// The generator has no bike library to link; the shape data is plain tables
// and one formatter, so it is compiled in here.
#include "bike/stock_shapes.cpp"

namespace stock_shape_files {

inline std::string text_of(int which)
{
    static char text[1 << 16];
    int length = format_shape_file(&stock_shapes[which], text, (int)sizeof text);
    return length < 0 ? std::string() : std::string(text, (size_t)length);
}

// One maker per file, for the generator's table.
template <int which> std::string make()
{
    return text_of(which);
}

// The names in the table, without the '@'.
inline const char* file_name(int which)
{
    return stock_shapes[which].name + 1;
}

// RIPEMD-160 of the seven bike shapes' files, one after the other in the
// order of `stock_shapes`, as 40 lower-case hexadecimal digits.
inline std::string bike_shapes_digest()
{
    ripemd160_context context;
    ripemd160_init(&context);
    for (int which = 0; which < STOCK_START_GATE; which++) {
        std::string text = text_of(which);
        ripemd160_update(&context, text.data(), (uint32_t)text.size());
    }
    ripemd160_final(&context);
    char hex[41];
    for (int i = 0; i < 20; ++i) snprintf(hex + 2 * i, 3, "%02x", context.digest[i]);
    return hex;
}

// The line of the generated digest header that carries it.
inline std::string digest_define()
{
    return "#define VELMOOR_STOCK_SHAPES_DIGEST \"" + bike_shapes_digest() + "\"\n";
}

} // namespace stock_shape_files
