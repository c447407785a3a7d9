/*
 * Decides whether the bike shapes are stock by hashing text from two sources and comparing the hex
 * digests. One side reads the shape files, the other formats the built-in shapes into the same
 * kind of text. check_stock_shapes runs the comparison and stores the answer.
 */
#include "frontend/stock_shape_check.h"

#include <cstdio>
#include <cstring>

#include "bike/stock_shapes.h"
#include "core/digest.h"
#include "core/vfs.h"
#include "core/vfs_stream.h"

int32_t stock_shapes_match;

const char* const stock_shape_files[7] = {
    "@generic_frame.shp", "@generic_fork_upper.shp", "@generic_fork_lower.shp", "@generic_swingarm.shp",
    "@front_wheel.shp",   "@rear_wheel.shp",         "@generic_rider.shp",
};

static void to_hex(const ripemd160_context& context, char hex[41])
{
    // Each call writes two digits and a terminator that the next overwrites; the last terminator
    // lands in hex[40].
    for (int i = 0; i < 20; i++) snprintf(hex + 2 * i, 3, "%02x", context.digest[i]);
}

void digest_stock_shape_files(char hex[41])
{
    ripemd160_context context;
    ripemd160_init(&context);
    uint8_t block[1024];
    for (const char* name : stock_shape_files) {
        vfs_file* file = vfs_open(name, "rb");
        if (!file)
            continue;
        int32_t n;
        while ((n = vfs_read(file, block, (int32_t)sizeof block)) > 0) ripemd160_update(&context, block, (uint32_t)n);
        vfs_close(file);
    }
    ripemd160_final(&context);
    to_hex(context, hex);
}

void stock_shape_set_digest(char hex[41])
{
    ripemd160_context context;
    ripemd160_init(&context);
    static char text[65536];
    // The shapes must be hashed in the same order as stock_shape_files, because the digest depends
    // on the order of the bytes.
    for (int k = STOCK_FRAME; k <= STOCK_RIDER; k++) {
        const int n = format_shape_file(&stock_shapes[k], text, (int)sizeof text);
        if (n > 0)
            ripemd160_update(&context, text, (uint32_t)n);
    }
    ripemd160_final(&context);
    to_hex(context, hex);
}

int is_stock_shape_digest(const char* hex)
{
    char known[41];
    stock_shape_set_digest(known);
    return strcmp(hex, known) == 0;
}

void check_stock_shapes()
{
    char hex[41];
    digest_stock_shape_files(hex);
    stock_shapes_match = is_stock_shape_digest(hex);
}
