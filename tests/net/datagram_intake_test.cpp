// The datagram intake: who is listened to, what is ignored, and the
// simulated link's delay, loss and ring limit, over loopback.
#include "net_fixture.h"

#include <unistd.h>

#include "core/console.h"

namespace {

class datagram_intake : public net_fixture {
protected:
    static inline std::vector<std::vector<unsigned char>> seen;

    // Kind 5's handler: keeps the datagram and writes the NUL that a
    // datagram always has room for.
    static void record(unsigned char* data, int32_t length)
    {
        seen.emplace_back(data, data + length);
        data[length] = 0;
    }

    void SetUp() override
    {
        net_fixture::SetUp();
        seen.clear();
        net_kind_handlers[5] = record;
    }

    static std::vector<unsigned char> numbered(int n)
    {
        return {5, (unsigned char)n, (unsigned char)(n >> 8)};
    }
    static int number_of(const std::vector<unsigned char>& d) { return d[1] | d[2] << 8; }
};

TEST_F(datagram_intake, takes_only_the_servers_datagrams_of_known_kinds)
{
    const int stranger = open_loopback_socket();
    ASSERT_GE(stranger, 0);
    ASSERT_TRUE(send_from(stranger, server.client_port(), {5, 's'}));
    close(stranger);

    const std::vector<std::vector<unsigned char>> sent = {
        {}, {26}, {255, 1}, {12}, {5, 'a'}, {17}, {18}, {5, 'b', 'c'},
    };
    for (const auto& d : sent)
        ASSERT_TRUE(server.send(d));
    intake_batch();
    EXPECT_EQ(seen, (std::vector<std::vector<unsigned char>>{{5, 'a'}, {5, 'b', 'c'}}));
    EXPECT_TRUE(delivered.empty());
}

TEST_F(datagram_intake, a_long_datagram_ends_the_tic_with_its_error_name)
{
    ASSERT_TRUE(server.send({5, 'a'}));
    ASSERT_TRUE(server.send(std::vector<unsigned char>(1024, 5)));
    ASSERT_TRUE(server.send({5, 'b'}));
    intake_after_arrival();
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_STREQ(console_line_back(1), "WSAEMSGSIZE");
    net_receive_packets();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1][1], 'b');
}

TEST_F(datagram_intake, a_handler_that_closes_the_socket_ends_the_loop)
{
    net_kind_handlers[6] = [](unsigned char*, int32_t) {
        net_close_socket(net_client.socket);
        net_client.socket = -1;
    };
    ASSERT_TRUE(server.send({5, 'a'}));
    ASSERT_TRUE(server.send({6}));
    ASSERT_TRUE(server.send({5, 'b'}));
    intake_after_arrival();
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(datagram_intake, lag_holds_a_datagram_until_running_time_is_past_it)
{
    net_set_fake_link(0.2, 0);
    ASSERT_TRUE(server.send(numbered(1)));
    wait_readable(net_client.socket, 1000);
    // Arrival at 1.0; tics of 1/128 s: 0.2 s is 25.6 tics, so the 26th tic
    // is the first more than 0.2 s past.
    int released_at = -1;
    for (int tic = 0; tic <= 40 && released_at < 0; tic++) {
        running_time = 1.0 + tic / 128.0;
        net_receive_packets();
        if (!seen.empty())
            released_at = tic;
    }
    EXPECT_EQ(released_at, 26);
    EXPECT_EQ(net_link.pending, 0);
}

TEST_F(datagram_intake, the_generator_draws_fifteen_bits_evenly)
{
    const int draws = 100000;
    int below_half = 0, highest = 0, lowest = 32767;
    for (int i = 0; i < draws; i++) {
        const int32_t r = net_fake_random();
        highest = std::max(highest, r);
        lowest = std::min(lowest, r);
        below_half += r < 50 * 327;
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 32767);
    EXPECT_NEAR(below_half / (double)draws, 50 * 327 / 32768.0, 0.01);
}

TEST_F(datagram_intake, loss_drops_its_share_of_datagrams_on_arrival)
{
    const struct {
        int32_t loss;
        int lowest, highest; // of 300 datagrams kept
    } cases[] = {{0, 300, 300}, {50, 120, 180}, {100, 0, 5}};
    for (const auto& c : cases) {
        seen.clear();
        net_set_fake_link(0.0, c.loss);
        running_time = 2.0;
        for (int batch = 0; batch < 3; batch++) {
            for (int i = 0; i < 100; i++)
                ASSERT_TRUE(server.send(numbered(batch * 100 + i)));
            intake_batch();
        }
        // With a loss set, even without lag a datagram waits for the next
        // tic; with neither the link is not used at all.
        if (c.loss) {
            EXPECT_TRUE(seen.empty()) << c.loss;
        }
        running_time = 2.0 + 1 / 128.0;
        net_receive_packets();
        EXPECT_GE((int)seen.size(), c.lowest) << c.loss;
        EXPECT_LE((int)seen.size(), c.highest) << c.loss;
        for (size_t i = 1; i < seen.size(); i++)
            ASSERT_LT(number_of(seen[i - 1]), number_of(seen[i])) << c.loss;
    }
}

TEST_F(datagram_intake, a_full_ring_reads_nothing_more_until_one_is_released)
{
    net_set_fake_link(1.0, 0);
    for (int batch = 0; batch < 11; batch++) {
        for (int i = 0; i < 100; i++)
            ASSERT_TRUE(server.send(numbered(batch * 100 + i)));
        intake_batch();
    }
    EXPECT_EQ(net_link.pending, 1024);
    EXPECT_TRUE(seen.empty());
    // Past the first 1024's delay: each release lets one more in, stamped
    // now, so the last 76 wait another second.
    running_time = 2.5;
    net_receive_packets();
    EXPECT_EQ(seen.size(), 1024u);
    EXPECT_EQ(net_link.pending, 76);
    running_time = 3.6;
    net_receive_packets();
    ASSERT_EQ(seen.size(), 1100u);
    for (int i = 0; i < 1100; i++)
        ASSERT_EQ(number_of(seen[(size_t)i]), i);
}

} // namespace
