#include "core/vfs.h"
#include "tests/core/index_fixtures.h"

namespace {

// The trailer of a gzip member holds the CRC-32 and the length of the data:
// one that does not match is logged with the file's name, and the bytes
// read are still delivered.
TEST(GzipCheck, AMemberThatDoesNotMatchItsTrailerIsLogged)
{
    const std::string plain = "heights of the track, one line after another\n";
    const std::string good = gzip_bytes(plain);
    std::string bad_crc = good, bad_length = good;
    bad_crc[bad_crc.size() - 8] ^= 0x40;
    bad_length[bad_length.size() - 1] ^= 0x01;
    const std::string cut = good.substr(0, good.size() - 5);
    const struct {
        const char* name;
        const std::string& bytes;
        const char* logged; // NULL when nothing is
    } cases[] = {
        { "good", good, nullptr },
        { "bad_crc", bad_crc, "does not match its CRC-32 or length" },
        { "bad_length", bad_length, "does not match its CRC-32 or length" },
        { "cut", cut, "ends without its check bytes" },
    };
    for (const auto& c : cases) {
        index_world world;
        world.put_home(std::string(c.name) + ".gz", c.bytes);
        auto result = world.run([&] {
            char* text = file_to_string((std::string("@") + c.name).c_str());
            printf("%s", text ? text : "(none)");
            checked_free(text);
            return 0;
        });
        EXPECT_EQ(result.output, plain) << c.name;
        std::string log = read_whole_file(world.log());
        if (!c.logged) {
            EXPECT_EQ(log.find("gzip"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find(world.home() + c.name + ".gz: the gzip data " + c.logged), std::string::npos)
                << c.name << ": " << log;
        }
    }
}

} // namespace
