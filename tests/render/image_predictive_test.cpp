// The W6/W7 pixel decoder against the fixture encoder, and the prediction's
// own cases.
#include "render/image_predictive.h"
#include "tests/render/image_fixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A read position in a borrowed vector, which must outlive the decoding.
struct memory_bytes {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

// Returns the next byte as 0 to 255, or -1 at the end, so a stored 0xff is not mistaken for the
// end. The position stays put there, and further calls keep giving -1.
int next_memory_byte(void* context)
{
    memory_bytes* m = static_cast<memory_bytes*>(context);
    return m->at < m->bytes->size() ? (*m->bytes)[m->at++] : -1;
}

// Decodes a body from memory; `ok` receives the decoder's own result. The output starts as 0xee
// rather than 0, so bytes the decoder leaves unwritten don't pass for decoded zeros.
std::vector<uint8_t> decode(const std::vector<uint8_t>& body, int w, int h, int file_channels, int out_channels,
                            int* ok)
{
    memory_bytes m{ &body, 0 };
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * out_channels, 0xee);
    *ok = decode_predictive_pixels(byte_source{ next_memory_byte, &m }, w, h, file_channels, out.data(),
                                   out_channels);
    return out;
}

TEST(Predictive, PredictionCases)
{
    // The inner cases follow left + above - above_left: 10 + 20 - 5 is 25, 10 + 20 - 200 is -170
    // and becomes 0, 200 + 250 - 10 is 440 and becomes 255. On the edges, 9 and 99 stand in places
    // whose value must be ignored.
    struct {
        int x, y, left, above, above_left, want;
    } cases[] = {
        { 0, 0, 9, 9, 9, 0 },         // first pixel: nothing to predict from
        { 3, 0, 40, 99, 99, 40 },     // first row: the left pixel
        { 0, 2, 99, 70, 99, 70 },     // first column: the pixel above
        { 1, 1, 10, 20, 5, 25 },      // gradient
        { 1, 1, 10, 20, 200, 0 },     // clamped below
        { 1, 1, 200, 250, 10, 255 },  // clamped above
    };
    for (auto c : cases)
        EXPECT_EQ(predict_channel(c.x, c.y, c.left, c.above, c.above_left), c.want)
            << c.x << "," << c.y << " " << c.left << " " << c.above << " " << c.above_left;
}

TEST(Predictive, GradientRowIsStoredAsItsSteps)
{
    // Red runs 10, 20, 30. The first is predicted as 0 and each later one as its left neighbour,
    // so all three are stored as 10.
    std::vector<uint8_t> row = { 10, 0, 0, 20, 0, 0, 30, 0, 0 };
    std::vector<uint8_t> body = encode_predictive(row, 3, 1, 3);
    EXPECT_EQ(body[0], 10);
    EXPECT_EQ(body[3], 10);
    EXPECT_EQ(body[6], 10);
}

TEST(Predictive, RoundTripsEveryChannelLayout)
{
    // The odd sides differ from each other, so a mix-up of width and height would show.
    const int w = 37, h = 23;
    for (int file_channels : { 3, 4 }) {
        std::vector<uint8_t> image = noise_image(w, h, file_channels, 7);
        // Smooth patches make the clamp cases common, noise the wrap-around.
        for (int y = 0; y < h / 2; y++)
            for (int x = 0; x < w; x++)
                for (int c = 0; c < file_channels; c++)
                    image[(y * w + x) * file_channels + c] = static_cast<uint8_t>(x * 7 + y * 11 + c * 60);
        std::vector<uint8_t> body = encode_predictive(image, w, h, file_channels);
        // The output layout is independent of the file's: going from four channels to three drops
        // alpha, and going from three to four fills it with 255.
        for (int out_channels : { 3, 4 }) {
            int ok = 0;
            std::vector<uint8_t> out = decode(body, w, h, file_channels, out_channels, &ok);
            ASSERT_EQ(ok, 1);
            for (int i = 0; i < w * h; i++) {
                for (int c = 0; c < 3; c++)
                    ASSERT_EQ(out[i * out_channels + c], image[i * file_channels + c]) << "pixel " << i;
                if (out_channels == 4) {
                    ASSERT_EQ(out[i * 4 + 3], file_channels == 4 ? image[i * 4 + 3] : 255) << "pixel " << i;
                }
            }
        }
    }
}

TEST(Predictive, ZeroBytesDecodeToZeroAndW6GetsOpaqueAlpha)
{
    // A zero body means no difference from the prediction. The first pixel is predicted as 0, so
    // zeros carry through the whole picture, alpha included when the file stores it.
    std::vector<uint8_t> zeros(5 * 4 * 4, 0);
    int ok = 0;
    std::vector<uint8_t> out = decode(zeros, 5, 4, 4, 4, &ok);
    ASSERT_EQ(ok, 1);
    for (uint8_t b : out)
        EXPECT_EQ(b, 0);
    // This body has three channels, 60 bytes for 20 pixels, so the alpha checked below comes from
    // the decoder and not from the data.
    out = decode(std::vector<uint8_t>(5 * 4 * 3, 0), 5, 4, 3, 4, &ok);
    ASSERT_EQ(ok, 1);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(out[i * 4 + 3], 255);
}

TEST(Predictive, TruncatedDataIsRefused)
{
    std::vector<uint8_t> body = encode_predictive(noise_image(4, 4, 4), 4, 4, 4);
    // Drops one of 64 bytes, the alpha of the last pixel, so decoding fails only at the very end.
    body.pop_back();
    // Starts at 1 so that the 0 expected below has to come from the decoder.
    int ok = 1;
    decode(body, 4, 4, 4, 4, &ok);
    EXPECT_EQ(ok, 0);
    decode({}, 1, 1, 3, 3, &ok);
    EXPECT_EQ(ok, 0);
}

} // namespace
