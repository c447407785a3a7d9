// Number plates: measuring digit strings, centring and clipping, the blend
// rule with its squared alpha, the switch to the condensed digits, and the
// recoloured plate with its transparent outer ring.
#include "render/number_plate.h"

#include "core/alloc.h"
#include "render/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A digit font of ten glyphs `digit_width` wide and 40 high side by side;
// glyph d is filled with the colour (d * 20, 100, 200) and the alpha given.
struct digit_font_fixture {
    std::vector<uint8_t> pixels;
    digit_font_fixture(font* f, int32_t digit_width, uint8_t alpha = 255)
    {
        clear_font(f);
        const int32_t w = 10 * digit_width, h = 40;
        pixels.assign(4 * w * h, 0);
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++) {
                uint8_t* p = &pixels[4 * (y * w + x)];
                p[0] = static_cast<uint8_t>(x / digit_width * 20);
                p[1] = 100;
                p[2] = 200;
                p[3] = alpha;
            }
        for (int d = 0; d < 10; d++) {
            float* r = f->rectangles['0' + d];
            r[0] = static_cast<float>(d * digit_width) / w;
            r[1] = 0;
            r[2] = static_cast<float>((d + 1) * digit_width) / w;
            r[3] = 1;
        }
        f->pixels = pixels.data();
        f->width = w;
        f->height = h;
    }
};

class NumberPlate : public ::testing::Test {
protected:
    void TearDown() override
    {
        clear_font(&numbers_font);
        clear_font(&condensed_numbers_font);
    }
    std::vector<uint8_t> plate = std::vector<uint8_t>(4 * 128 * 128, 0);
    const uint8_t* at(int x, int y) const { return &plate[4 * (y * 128 + x)]; }
    // The first column, from the left, that holds ink on row 64.
    int first_inked_column() const
    {
        for (int x = 0; x < 128; x++)
            if (at(x, 64)[3])
                return x;
        return -1;
    }
};

TEST_F(NumberPlate, DigitStringSizeSumsBoxesAndSkipsEscapes)
{
    digit_font_fixture fixture(&numbers_font, 30);
    int32_t w, h;
    digit_string_size(&numbers_font, "123", &w, &h);
    EXPECT_EQ(w, 90);
    EXPECT_EQ(h, 40);
    digit_string_size(&numbers_font, "\x1b[31m7\x1b[0m", &w, &h);
    EXPECT_EQ(w, 30);
    digit_string_size(&numbers_font, "", &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    digit_string_size(&numbers_font, "a1", &w, &h); // no cell: an empty box
    EXPECT_EQ(w, 30);
}

TEST_F(NumberPlate, ThreeDigitsAreCentredInTheNumbersFont)
{
    digit_font_fixture normal(&numbers_font, 30);
    digit_font_fixture condensed(&condensed_numbers_font, 20);
    blend_digit_string(plate.data(), 128, 128, 1, 1, 1, 1, "123");
    EXPECT_EQ(first_inked_column(), 64 - 45);
    EXPECT_EQ(at(19, 64)[0], 20) << "glyph 1's own colour";
    EXPECT_EQ(at(49, 64)[0], 40) << "then glyph 2";
    EXPECT_EQ(at(19, 44)[3], 255) << "top row of the glyph at 64 - 20";
    EXPECT_EQ(at(19, 43)[3], 0);
}

TEST_F(NumberPlate, TooWideForThePlateSwitchesToTheCondensedDigits)
{
    digit_font_fixture normal(&numbers_font, 29); // five digits: 145 > 128 x 9 / 8
    digit_font_fixture condensed(&condensed_numbers_font, 20);
    blend_digit_string(plate.data(), 128, 128, 1, 1, 1, 1, "12345");
    EXPECT_EQ(first_inked_column(), 64 - 50);

    // 144 pixels still fit.
    std::fill(plate.begin(), plate.end(), 0);
    digit_font_fixture exact(&numbers_font, 36);
    blend_digit_string(plate.data(), 128, 128, 1, 1, 1, 1, "1234");
    EXPECT_EQ(first_inked_column(), 0);
    EXPECT_EQ(at(0, 64)[0], 20) << "clipped normal digits";
}

TEST_F(NumberPlate, ClippedGlyphsStillAdvanceThePen)
{
    digit_font_fixture normal(&numbers_font, 30); // no condensed font
    blend_digit_string(plate.data(), 128, 128, 1, 1, 1, 1, "1234567");
    // Starts at 64 - 105 = -41: glyph 1 is hidden, glyph 2 shows its last 19
    // columns, glyph 3 starts at 19.
    EXPECT_EQ(at(0, 64)[0], 40);
    EXPECT_EQ(at(18, 64)[0], 40);
    EXPECT_EQ(at(19, 64)[0], 60);
    EXPECT_EQ(at(127, 64)[0], 120) << "glyph 6 runs past the right edge";
}

TEST_F(NumberPlate, BlendUsesTheSquaredAlphaForCoverage)
{
    digit_font_fixture half(&numbers_font, 30, 128);
    for (size_t i = 0; i < plate.size(); i += 4) {
        plate[i] = plate[i + 1] = plate[i + 2] = 255;
        plate[i + 3] = 0;
    }
    blend_digit_string(plate.data(), 128, 128, 1, 1, 1, 1, "5");
    const uint8_t* p = at(64, 64);
    EXPECT_EQ(p[3], 64) << "trunc(255 x (128/255)^2)";
    // Colour: 100 x 1 x E + 255 x (1 - E) with E = 128/255.
    float e = 128 / 255.0f;
    EXPECT_EQ(p[1], static_cast<uint8_t>((100 / 255.0f * e + 1 - e) * 255));
    // The colour scales the glyph's colour and alpha.
    std::fill(plate.begin(), plate.end(), 0);
    blend_digit_string(plate.data(), 128, 128, 0.5f, 1, 1, 0.5f, "5");
    e = 128 * 0.5f / 255;
    EXPECT_EQ(at(64, 64)[1], static_cast<uint8_t>(100 * 1.0f / 255 * e * 255));
    EXPECT_EQ(at(64, 64)[3], static_cast<uint8_t>(e * e * 255));
}

TEST_F(NumberPlate, NothingIsBlendedWithoutTheNumbersFont)
{
    digit_font_fixture condensed(&condensed_numbers_font, 20);
    blend_digit_string(plate.data(), 128, 128, 1, 1, 1, 1, "12");
    EXPECT_EQ(first_inked_column(), -1);
}

TEST_F(NumberPlate, PlateImageIsRecolouredWithATransparentRing)
{
    digit_font_fixture black(&numbers_font, 30);
    for (size_t i = 0; i < black.pixels.size(); i += 4)
        black.pixels[i] = black.pixels[i + 1] = black.pixels[i + 2] = 0;
    const uint8_t background[3] = { 200, 40, 10 }, foreground[3] = { 10, 20, 250 };
    uint8_t* image = build_number_plate_image("12345", 128, 128, background, foreground);
    auto pixel = [&](int x, int y) { return image + 4 * (y * 128 + x); };
    // Inside a digit: black ink becomes the foreground, fully covered.
    EXPECT_EQ(pixel(64, 64)[0], 10);
    EXPECT_EQ(pixel(64, 64)[2], 250);
    EXPECT_EQ(pixel(64, 64)[3], 255);
    // Beside the digits: transparent white became the background colour.
    EXPECT_EQ(pixel(64, 10)[0], 200);
    EXPECT_EQ(pixel(64, 10)[1], 40);
    EXPECT_EQ(pixel(64, 10)[3], 0);
    // The digits run off both edges, but the ring of every level is clear.
    uint8_t* level = image;
    for (int side = 128; side >= 1; side /= 2) {
        for (int k = 0; k < side; k++)
            for (auto [x, y] : { std::pair{ k, 0 }, { k, side - 1 }, { 0, k }, { side - 1, k } }) {
                const uint8_t* p = level + 4 * (y * side + x);
                ASSERT_EQ(p[3], 0) << side << ": " << x << "," << y;
                ASSERT_EQ(p[0], 255);
            }
        level += 4 * side * side;
    }
    checked_free(image);

    // An empty number: the background colour, transparent everywhere.
    image = build_number_plate_image("", 128, 128, background, foreground);
    for (int i = 0; i < 128 * 128; i++)
        ASSERT_EQ(image[4 * i + 3], 0) << i;
    EXPECT_EQ(pixel(64, 64)[0], 200);
    checked_free(image);
}

} // namespace
