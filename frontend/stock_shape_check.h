// Whether the bike collision shapes in the game data are the stock ones:
// the seven shape files every bike row names, digested in order, compared
// with the digests of the known stock sets. The network client refuses to
// connect with shapes of one's own.
#pragma once
#include <cstdint>

// 1 when the shapes match a stock set (the bike table's shape list is
// `stock_shapes`).
extern int32_t stock_shapes_match;

// The shape files in the order they are digested.
extern const char* const stock_shape_files[7];

// The RIPEMD-160 of the seven files, read in blocks of 1024 bytes (a file
// that cannot be opened adds nothing), as 40 lower-case hexadecimal digits.
void digest_stock_shape_files(char hex[41]);
// The digest of the stock set as this build's shapes format it.
void stock_shape_set_digest(char hex[41]);
// 1 when the digest is one of the known stock sets.
int is_stock_shape_digest(const char* hex);
// Computes the digest and sets stock_shapes_match.
void check_stock_shapes();
