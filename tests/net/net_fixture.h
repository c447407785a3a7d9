// The set-up shared by the network client's tests: a test server on
// loopback, the client's socket opened through the socket layer and pointed
// at it, and the server knowing the client's address from a first datagram.
// Everything the tests change in the client's module state is put back.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/main_loop.h"
#include "net/connection.h"
#include "net/datagram_intake.h"
#include "net/net_client.h"
#include "net/reliable_channel.h"
#include "net/socket_layer.h"
#include "test_server.h"

class net_fixture : public ::testing::Test {
protected:
    test_server server;
    std::vector<std::string> delivered; // what net_message_handler was given

    static inline net_fixture* current = nullptr;

    static void record_message(unsigned char* data, int32_t length)
    {
        current->delivered.emplace_back((const char*)data, (size_t)length);
    }

    void SetUp() override
    {
        current = this;
        ASSERT_TRUE(server.ok());
        running_time = 1.0;
        net_client.socket = net_open_udp_socket();
        ASSERT_GE(net_client.socket, 0);
        ASSERT_EQ(net_resolve_address(&net_client.server, server.address_text().c_str(), net_default_port), 1);
        net_client.own_slot = 7;
        net_client.cookie = 0x5eed1234;
        net_message_handler = record_message;
        // The client speaks first, as it does when it contacts a server.
        const unsigned char hello[21] = {0};
        ASSERT_EQ(net_send_to(net_client.socket, hello, 21, &net_client.server), 21);
        test_datagram first;
        ASSERT_TRUE(server.receive(&first));
    }

    void TearDown() override
    {
        net_reset_reliable();
        net_message_handler = nullptr;
        for (auto& h : net_kind_handlers)
            h = nullptr;
        net_set_fake_link(0.0, 0);
        net_link.pending = 0;
        net_link.random_state = 1;
        net_reset();
        running_time = 0.0;
    }

    // Waits until the client's socket holds a datagram, then runs one intake.
    void intake_after_arrival()
    {
        wait_readable(net_client.socket, 1000);
        net_receive_packets();
    }

    // For a batch the server just sent: intakes until the socket stays
    // empty for a moment (loopback may hand a batch over in parts), at the
    // same running_time.
    void intake_batch()
    {
        intake_after_arrival();
        for (int round = 0; round < 50 && wait_readable(net_client.socket, 20); round++)
            net_receive_packets();
    }

    // What the client sent since the last call, as acknowledgement numbers.
    std::vector<uint32_t> acks_sent()
    {
        std::vector<uint32_t> numbers;
        for (const client_ack& a : server.serve(server.receive_all()))
            numbers.push_back(a.sequence);
        return numbers;
    }
};
