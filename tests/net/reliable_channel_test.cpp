// The reliable channel against the test server: reordering, duplicates,
// the receive window, stop-and-wait with its resend timing and the queue's
// bound.
#include "net_fixture.h"

#include "core/console.h"

namespace {

class reliable_channel : public net_fixture {
protected:
    // The whole server datagram as the client must deliver it.
    static std::string server_message(uint32_t sequence, int sub_kind, const std::string& payload)
    {
        std::string d(1, '\x11');
        for (int i = 0; i < 4; i++)
            d += (char)(sequence >> (8 * i));
        d += (char)sub_kind;
        return d + payload;
    }

    // The server sends one message; the client takes it in; returns the
    // acknowledgements it answered with.
    std::vector<uint32_t> arrive(uint32_t sequence, const std::string& payload = "")
    {
        EXPECT_TRUE(server.send_reliable(sequence, 19, payload.empty() ? "m" + std::to_string(sequence) : payload));
        intake_after_arrival();
        return acks_sent();
    }

    std::string delivered_message(uint32_t sequence)
    {
        return server_message(sequence, 19, "m" + std::to_string(sequence));
    }

    // One tic of the client's reliable work at `time`: intake, then resend.
    void tic_at(double time)
    {
        running_time = time;
        net_receive_packets();
        net_resend_reliable();
    }
};

using numbers = std::vector<uint32_t>;

TEST_F(reliable_channel, messages_out_of_order_are_delivered_once_in_order)
{
    EXPECT_EQ(arrive(2), numbers{2});
    EXPECT_EQ(arrive(2), numbers{2}); // a second copy ahead of its turn
    EXPECT_EQ(arrive(1), numbers{1});
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(net_reliable.held_back_count, 2);
    EXPECT_EQ(arrive(0), numbers{0});
    EXPECT_EQ(delivered, (std::vector<std::string>{delivered_message(0), delivered_message(1), delivered_message(2)}));
    EXPECT_EQ(net_reliable.held_back_count, 0);
    EXPECT_EQ(net_reliable.expected, 3u);

    // Repeats of delivered messages are acknowledged again, not delivered.
    EXPECT_EQ(arrive(0), numbers{0});
    EXPECT_EQ(arrive(2), numbers{2});
    EXPECT_EQ(delivered.size(), 3u);
}

TEST_F(reliable_channel, acknowledgements_carry_slot_and_cookie)
{
    ASSERT_TRUE(server.send_reliable(0, 19, "hello"));
    intake_after_arrival();
    std::vector<client_ack> acks = server.serve(server.receive_all());
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].slot, 7);
    EXPECT_EQ(acks[0].cookie, 0x5eed1234);
    EXPECT_EQ(acks[0].sequence, 0u);
}

TEST_F(reliable_channel, a_held_back_message_keeps_the_whole_datagram)
{
    const std::string long_payload(1023 - 6, 'q');
    EXPECT_EQ(arrive(1, long_payload), numbers{1});
    EXPECT_EQ(arrive(0), numbers{0});
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1], server_message(1, 19, long_payload));
}

TEST_F(reliable_channel, messages_too_short_for_their_fields_are_ignored)
{
    net_queue_reliable(19, "x", 1);
    const std::vector<std::vector<unsigned char>> short_ones = {
        {17}, {17, 0, 0, 0}, {17, 0, 0, 0, 0}, {18}, {18, 0, 0, 0},
    };
    for (const auto& d : short_ones)
        ASSERT_TRUE(server.send(d));
    intake_after_arrival();
    EXPECT_TRUE(acks_sent().empty());
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(net_reliable.expected, 0u);
    EXPECT_EQ(net_reliable.outgoing_count, 1); // the head (0) is still waiting
}

TEST_F(reliable_channel, far_ahead_messages_are_neither_kept_nor_acknowledged)
{
    // A flood beyond the window, in batches the sockets can hold.
    for (uint32_t base = 256; base < 256 + 1000; base += 100) {
        for (uint32_t s = base; s < base + 100; s++)
            ASSERT_TRUE(server.send_reliable(s, 19, "far"));
        ASSERT_TRUE(server.send_reliable(0xffffffffu - base, 19, "far"));
        intake_batch();
        EXPECT_TRUE(acks_sent().empty());
    }
    EXPECT_EQ(net_reliable.held_back_count, 0);

    // Inside the window everything is kept, and no more than the window.
    for (uint32_t base = 1; base < 301; base += 100) {
        for (uint32_t s = base; s < base + 100; s++)
            ASSERT_TRUE(server.send_reliable(s, 19, "m" + std::to_string(s)));
        intake_batch();
        const numbers acks = acks_sent();
        ASSERT_FALSE(acks.empty());
        EXPECT_LT(acks.back(), 256u);
    }
    EXPECT_EQ(net_reliable.held_back_count, 255);
    EXPECT_EQ(arrive(0), numbers{0});
    ASSERT_EQ(delivered.size(), 256u);
    for (uint32_t s = 0; s < 256; s++)
        ASSERT_EQ(delivered[s], delivered_message(s));
    EXPECT_EQ(net_reliable.held_back_count, 0);
    // The window moved: 256 to 300 are welcome now.
    EXPECT_EQ(arrive(300), numbers{300});
}

TEST_F(reliable_channel, the_head_is_resent_every_half_second_until_acknowledged)
{
    net_queue_reliable(19, "one", 3);
    net_queue_reliable(19, "two", 3);
    std::vector<double> sent_at;
    std::vector<client_reliable> sent;
    auto collect = [&] {
        for (const test_datagram& d : server.receive_all(5)) {
            client_reliable m;
            ASSERT_TRUE(parse_client_reliable(d.bytes, &m));
            sent.push_back(m);
            sent_at.push_back(running_time);
        }
    };
    // Tics of 1/128 s from 1.0: out at once, again after more than 0.5 s.
    for (int tic = 0; tic <= 130; tic++) {
        tic_at(1.0 + tic / 128.0);
        collect();
    }
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent_at, (std::vector<double>{1.0, 1.0 + 65 / 128.0, 1.0 + 130 / 128.0}));
    for (const client_reliable& m : sent) {
        EXPECT_EQ(m.sequence, 0u);
        EXPECT_EQ(m.slot, 7);
        EXPECT_EQ(m.cookie, 0x5eed1234);
        EXPECT_EQ(m.sub_kind, 19);
        EXPECT_EQ(m.payload, "one");
    }

    // An acknowledgement of anything but the head changes nothing.
    ASSERT_TRUE(server.send_ack(1));
    wait_readable(net_client.socket, 1000);
    tic_at(1.0 + 131 / 128.0);
    EXPECT_EQ(net_reliable.outgoing_count, 2);
    // The head's own: the next goes out on that same tic.
    ASSERT_TRUE(server.send_ack(0));
    wait_readable(net_client.socket, 1000);
    tic_at(1.0 + 132 / 128.0);
    collect();
    EXPECT_EQ(net_reliable.outgoing_count, 1);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[3].sequence, 1u);
    EXPECT_EQ(sent[3].payload, "two");
}

TEST_F(reliable_channel, the_server_gets_every_message_once_in_order_over_a_lossy_start)
{
    const std::vector<std::string> lines = {"a", "bb", "ccc", "dddd", "eeeee"};
    for (const std::string& line : lines)
        net_queue_reliable(19, line.data(), (int32_t)line.size());
    // The server hears nothing for the first second, then serves normally.
    for (int tic = 0; tic < 128 * 6 && (server.delivered().size() < lines.size() || net_reliable.outgoing_count); tic++) {
        tic_at(1.0 + tic / 128.0);
        std::vector<test_datagram> in = server.receive_all(tic < 128 ? 0 : 5);
        if (tic >= 128)
            server.serve(in);
        if (!in.empty())
            wait_readable(net_client.socket, 100);
    }
    ASSERT_EQ(server.delivered().size(), lines.size());
    for (size_t i = 0; i < lines.size(); i++) {
        EXPECT_EQ(server.delivered()[i].sequence, i);
        EXPECT_EQ(server.delivered()[i].payload, lines[i]);
    }
    EXPECT_EQ(net_reliable.outgoing_count, 0);
}

TEST_F(reliable_channel, queueing_cuts_the_payload_and_needs_a_socket)
{
    const std::string big(600, 'p');
    EXPECT_EQ(net_queue_reliable(24, big.data(), (int32_t)big.size()), 1);
    ASSERT_EQ(net_reliable.outgoing_count, 1);
    EXPECT_EQ(net_reliable.outgoing->length, 480);
    EXPECT_EQ(net_reliable.outgoing->data[13], 24);

    const int socket = net_client.socket;
    net_client.socket = -1;
    EXPECT_EQ(net_queue_reliable(19, "x", 1), 0);
    net_client.socket = socket;
    EXPECT_STREQ(console_line_back(1), "Not connected to server");
    EXPECT_EQ(net_reliable.outgoing_count, 1);
    EXPECT_EQ(net_reliable.next_sequence, 1u);
}

TEST_F(reliable_channel, a_full_queue_drops_new_messages_without_spending_numbers)
{
    for (int i = 0; i < reliable_queue_limit; i++)
        ASSERT_NE(net_new_reliable_message(), nullptr);
    EXPECT_EQ(net_new_reliable_message(), nullptr);
    EXPECT_EQ(net_queue_reliable(19, "lost", 4), 0);
    EXPECT_EQ(net_reliable.outgoing_count, reliable_queue_limit);
    EXPECT_EQ(net_reliable.next_sequence, (uint32_t)reliable_queue_limit);

    // Once the head is acknowledged there is room again, numbered next.
    ASSERT_TRUE(server.send_ack(0));
    intake_after_arrival();
    reliable_message* m = net_new_reliable_message();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->sequence, (uint32_t)reliable_queue_limit);
}

} // namespace
