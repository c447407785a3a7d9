// Image files to image pyramids, and the two PNG kinds the program writes.
// Every file is opened by name through the file system, so '@' names and
// gzip or scrambled variants work for every format. Readers return 1 and
// hand the caller a buffer (checked_free) on success, 0 and nothing on
// failure; they print nothing. Sizes from files are refused above 16384 a
// side or 256 MiB a pyramid, and data that ends early is refused.
#pragma once
#include <cstdint>

struct vfs_file;

// Any PNG as a pyramid of 3 or 4 channels, with the info text (its text
// chunks, then the content of the name + ".info" sidecar), NULL when there
// is neither, owned by the caller. "[mip_custom]" cuts the levels from the
// image itself; "[mip_max_alpha]" keeps the largest alpha in lower levels.
int read_png(const char* name, uint8_t** pixels, int32_t* width, int32_t* height, int32_t* channels,
             char** info_text);

// An RGB or RGBA pyramid from a PNG, W6, W7, P3 or P6 file: alpha dropped, or
// 255 where the source has none. The info text is discarded.
int load_image_rgb(const char* name, uint8_t** pixels, int32_t* width, int32_t* height);
int load_image_rgba(const char* name, uint8_t** pixels, int32_t* width, int32_t* height);

// One level of width x height 16-bit grey samples in machine order from any
// PNG (colour reduced to grey, 8-bit samples v widened to v x 257).
int read_png_grey16(const char* name, uint16_t** samples, int32_t* width, int32_t* height);

// Readers of an opened stream whose first token (read with "%15s") is given.
int read_ppm(const char* token, vfs_file* stream, uint8_t** pixels, int32_t* width, int32_t* height);
int read_predictive_rgb(const char* token, vfs_file* stream, uint8_t** pixels, int32_t* width, int32_t* height);
int read_predictive_rgba(const char* token, vfs_file* stream, uint8_t** pixels, int32_t* width,
                         int32_t* height);
// Reads its own token: P5 data as bytes, anything else as text samples. One
// level of grey bytes.
int read_pgm(vfs_file* stream, uint8_t** pixels, int32_t* width, int32_t* height);

// The writers below save the file whole or not at all (a failure leaves no
// partial file and keeps an older one).
// 16-bit grey PNG from machine-order samples, rows top to bottom.
int write_png_grey16(const char* name, const uint16_t* samples, int32_t width, int32_t height);
// The same onto an open stream, for a file saved as one of a set; 1 when
// libpng finished the image (write errors show in vfs_write_error).
int write_png_grey16_stream(vfs_file* stream, const uint16_t* samples, int32_t width, int32_t height);
// 8-bit RGB PNG from rows bottom to top (as read back from the frame buffer).
int write_png_rgb(const char* name, const uint8_t* pixels, int32_t width, int32_t height);

// Skips comment lines: optional white space, '#', the rest of the line.
void skip_image_comments(vfs_file* stream);
