// The connection state machine: the per-tic step, the client's datagrams,
// the requests of the menus and the client reset.
#include "net/connection.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/random.h>

#include "bike/race_shared.h"
#include "bike/rider_frame.h"
#include "bike/state_history.h"
#include "core/console.h"
#include "core/digest.h"
#include "frontend/main_loop.h"
#include "frontend/menus.h"
#include "frontend/rider_setup.h"
#include "frontend/stock_shape_check.h"
#include "net/datagram_intake.h"
#include "net/net_client.h"
#include "net/redirect_rules.h"
#include "net/reliable_channel.h"
#include "net/server_messages.h"
#include "net/slot_descriptions.h"
#include "net/socket_layer.h"
#include "net/wire.h"
#include "race/race_state.h"
#include "race/rider_timing.h"

namespace {

void print_send_error()
{
    if (!net_sockets.last_error)
        return;
    char line[128];
    snprintf(line, sizeof line, "sendto error (%.100s)", net_sockets.last_error);
    console_print(line);
}

// Sends one datagram to the server; 1 when it went out.
int send_datagram(const unsigned char* data, int32_t length)
{
    if (net_client.socket == -1)
        return 0;
    if (net_send_to(net_client.socket, data, length, &net_client.server) == length)
        return 1;
    print_send_error();
    return 0;
}

// [kind][own slot][cookie], the head of every client datagram after the hello.
int32_t put_head(unsigned char* out, int32_t kind)
{
    out[0] = (unsigned char)kind;
    wire_put_u32(out + 1, (uint32_t)net_client.own_slot);
    wire_put_u32(out + 5, (uint32_t)net_client.cookie);
    return 9;
}

// [kind][own slot][cookie][value]: track ack, loaded, restart, restart request.
int send_short(int32_t kind, uint32_t value)
{
    unsigned char d[13];
    put_head(d, kind);
    wire_put_u32(d + 9, value);
    return send_datagram(d, 13);
}

// The password the proof is made from: none for a server that the client
// was redirected to.
const char* usable_password()
{
    if (!net_client.password || !net_client.password[0] || net_client.redirect_hops > 0)
        return nullptr;
    return net_client.password;
}

uint32_t draw_nonce()
{
    uint32_t nonce = 0;
    if (getrandom(&nonce, sizeof nonce, 0) == (ssize_t)sizeof nonce)
        return nonce;
    // Without the kernel's generator: the clocks, which at least differ
    // from one attempt to the next.
    return (uint32_t)time(nullptr) ^ (uint32_t)(running_time * 1e6);
}

int send_client_info()
{
    unsigned char d[41 + client_info_text_limit];
    memset(d, 0, 41);
    put_head(d, msg_client_info);
    const char* password = usable_password();
    wire_put_u32(d + 9, password ? net_password_proof(password, net_client.cookie) : 0u);
    wire_put_u32(d + 17, net_client.request_nonce);
    char text[1024];
    rider_identity_text(text, sizeof text);
    int32_t n = (int32_t)strlen(text);
    if (n > client_info_text_limit)
        n = client_info_text_limit;
    memcpy(d + 41, text, (size_t)n);
    return send_datagram(d, 41 + n);
}

int send_bike_ack()
{
    unsigned char d[17];
    put_head(d, msg_bike_ack);
    wire_put_u32(d + 9, (uint32_t)net_client.race_id);
    wire_put_u32(d + 13, (uint32_t)net_client.last_listed_slot);
    return send_datagram(d, 17);
}

void send_state(rider_slot* rider)
{
    unsigned char d[21 + RIDER_FRAME_BYTES];
    put_head(d, msg_state);
    wire_put_u32(d + 9, (uint32_t)net_client.race_id);
    wire_put_u32(d + 13, net_client.highest_server_tic);
    wire_put_u32(d + 17, (uint32_t)race.current_tic);
    encode_rider_frame(rider, d + 21);
    send_datagram(d, (int32_t)sizeof d);
}

// The once-a-second datagram of every state but racing.
void send_for_state()
{
    char line[64];
    switch (net_client.state) {
    case net_contacting:
        send_hello();
        break;
    case net_accepted:
        if (send_client_info())
            console_print("Sending client info\n");
        // The identity text just went out.
        net_client.setup_changed = 0;
        break;
    case net_track_known:
        if (send_short(msg_track_ack, (uint32_t)net_client.race_id))
            console_print("Sending track acknowledgment\n");
        break;
    case net_riders_arriving:
        if (send_bike_ack()) {
            snprintf(line, sizeof line, "Sending bike acknowledgment %d\n", net_client.last_listed_slot);
            console_print(line);
        }
        break;
    case net_loaded:
        send_short(msg_loaded, (uint32_t)net_client.race_id);
        break;
    case net_new_race:
        if (send_short(msg_restart, (uint32_t)net_client.race_id))
            console_print("Sending restart\n");
        break;
    case net_closing:
        send_disconnect();
        break;
    default:
        break;
    }
}

void racing_sends()
{
    const int32_t own = net_client.own_slot;
    rider_slot* rider = own >= 0 && own < net_no_slot ? race.riders[own] : nullptr;
    if (rider && net_client.grid_position != net_no_slot) {
        const int32_t gates = rider_gates_passed(rider);
        if (gates != net_client.last_gate_count) {
            net_client.last_gate_count = gates;
            if (gates > 0)
                net_send_gate_time(gates - 1, rider_gate_time(rider, gates - 1));
        }
        if (race.current_tic % 4 == 0)
            send_state(rider);
    }
    if (net_client.grid_position == net_no_slot && running_time >= net_client.next_still_here) {
        net_client.next_still_here = running_time + 10.0;
        net_send_alive();
    }
    if (net_client.setup_changed && menu_screen != screen_bike_setup && menu_screen != screen_list_chooser) {
        net_send_setup();
        net_client.setup_changed = 0;
    }
}

// Opens the socket to the connect target; 0 (with the target cleared) when
// that cannot be done.
int connect_to_target()
{
    char line[400];
    if (!stock_shapes_match) {
        console_print("Fixed file mismatch\n");
        net_client.connect_target[0] = 0;
        return 0;
    }
    if (!net_resolve_address(&net_client.server, net_client.connect_target, net_default_port)) {
        console_print("Can't resolve address\n");
        net_client.connect_target[0] = 0;
        return 0;
    }
    const int local = net_address_is_local(&net_client.server);
    if (net_client.redirect_hops == 0) {
        net_client.chosen_server_local = local;
    } else if (local && !net_client.chosen_server_local) {
        snprintf(line, sizeof line, "Refusing to be redirected to the local address '%.200s'\n",
                 net_client.connect_target);
        console_print(line);
        net_client.connect_target[0] = 0;
        return 0;
    }
    net_client.socket = net_open_udp_socket();
    if (net_client.socket == -1) {
        console_print("Can't create socket\n");
        net_client.connect_target[0] = 0;
        return 0;
    }
    if (net_client.redirect_hops > 0 && net_client.password && net_client.password[0]) {
        snprintf(line, sizeof line,
                 "The password is not sent to '%.200s', which the server redirected to; connect to it "
                 "yourself to send it\n",
                 net_client.connect_target);
        console_print(line);
    }
    race_status.online = 1;
    net_enter_state(net_contacting);
    net_client.state_since = running_time;
    net_client.request_nonce = draw_nonce();
    net_client.send_timer = running_time;
    send_hello();
    return 1;
}

// Contacting and closing do not wait for ever.
int timed_out()
{
    const double waited = running_time - net_client.state_since;
    if (net_client.state == net_contacting && waited > net_contact_timeout) {
        console_print("No answer from the server\n");
        net_reset();
        return 1;
    }
    if (net_client.state == net_closing && waited > net_closing_timeout) {
        console_print("Disconnected (the server did not answer)\n");
        net_reset();
        return 1;
    }
    return 0;
}

} // namespace

uint32_t net_password_proof(const char* password, int32_t cookie)
{
    ripemd160_context context;
    ripemd160_init(&context);
    ripemd160_update(&context, password, (uint32_t)strlen(password));
    unsigned char c[4];
    wire_put_u32(c, (uint32_t)cookie);
    ripemd160_update(&context, c, 4);
    ripemd160_final(&context);
    const uint8_t* d = context.digest;
    return (uint32_t)d[0] << 24 | (uint32_t)d[1] << 16 | (uint32_t)d[2] << 8 | (uint32_t)d[3];
}

void net_enter_state(int32_t state)
{
    if (state != net_client.state)
        net_client.state_since = running_time;
    net_client.state = state;
    net_client.send_timer = 0.0;
}

void send_hello()
{
    unsigned char d[21] = {};
    d[0] = msg_hello;
    wire_put_u32(d + 1, usable_password() ? 1u : 0u);
    wire_put_u32(d + 9, net_client_release);
    wire_put_u32(d + 13, net_client.request_nonce);
    send_datagram(d, 21);
    console_print("Contacting server\n");
}

void send_disconnect()
{
    unsigned char d[9];
    put_head(d, msg_disconnect);
    send_datagram(d, 9);
    console_print("Disconnecting\n");
}

void send_restart_request()
{
    send_short(msg_restart_request, 1u);
    console_print("Requesting restart\n");
}

void net_request_close()
{
    if (net_client.socket == -1)
        return;
    if (net_client.state == net_contacting) {
        console_print("Disconnected\n");
        net_reset();
        return;
    }
    net_enter_state(net_closing);
}

void net_set_connect_target(const char* server)
{
    snprintf(net_client.connect_target, sizeof net_client.connect_target, "%s", server ? server : "");
    // A server the player names starts the redirect count afresh.
    net_client.redirect_hops = 0;
}

void net_set_password(const char* password)
{
    net_client.password = password;
}

void net_tic()
{
    if (!net_client.connect_target[0])
        return;
    if (net_client.socket == -1 && !connect_to_target())
        return;
    if (net_client.estimated_server_tic > 0)
        net_client.estimated_server_tic++;
    net_receive_packets();
    if (net_client.socket == -1)
        return;
    net_upload_step();
    net_resend_reliable();

    if (net_client.redirect_due > 0.0 && net_client.redirect_due < running_time) {
        net_client.redirect_due = 0.0;
        net_enter_state(net_closing);
        char line[200];
        snprintf(line, sizeof line, "Redirecting to '%.127s'", net_client.redirect_host);
        console_print(line);
    }
    if (timed_out())
        return;

    if (net_client.state == net_racing) {
        net_client.send_timer = running_time;
        racing_sends();
    } else if (running_time >= net_client.send_timer + 1.0) {
        net_client.send_timer = running_time;
        send_for_state();
    }
}

void net_forget_race_progress()
{
    net_client.grid_position = net_no_slot;
    net_client.last_listed_slot = net_no_slot;
    net_client.highest_server_tic = 0;
    net_client.estimated_server_tic = 0;
    net_client.last_gate_count = 0;
}

void net_reset()
{
    if (net_client.socket != -1)
        net_close_socket(net_client.socket);
    net_client.socket = -1;
    net_client.connect_target[0] = 0;
    net_client.state = net_contacting;
    net_client.send_timer = 0.0;
    net_client.state_since = running_time;
    net_client.own_slot = net_no_slot;
    net_client.cookie = 0;
    net_client.race_id = 0;
    net_client.race_length = 0;
    net_client.laps = 0;
    // No stale riders after a reconnect.
    memset(net_client.server_grid, 0, sizeof net_client.server_grid);
    clear_slot_descriptions();
    net_client.track_name = nullptr;
    net_forget_race_progress();
    net_client.setup_changed = 0;
    net_reset_reliable();
    net_reset_server_messages();
    race_status.online = 0;
    race_status.local_slot = NO_LOCAL_SLOT;
    race_status.grid_position = WARM_UP_POSITION;

    // A redirect of the server's that ran out leads to its host.
    if (net_client.redirect_host[0] && net_client.redirect_due == 0.0)
        net_follow_redirect(net_client.redirect_host);
    net_client.redirect_host[0] = 0;
    net_client.redirect_due = 0.0;
}

int net_connected()
{
    return net_client.socket != -1;
}

int32_t net_estimated_server_tic()
{
    return net_client.estimated_server_tic > (uint32_t)INT32_MAX ? INT32_MAX : (int32_t)net_client.estimated_server_tic;
}

int32_t net_rider_ping_tics(int32_t slot)
{
    return slot >= 0 && slot < net_no_slot ? state_histories[slot].ping : 0;
}

int32_t net_grid_position()
{
    return net_client.grid_position;
}

int32_t net_connection_state()
{
    return net_client.state;
}

int32_t net_server_grid_code(int32_t slot)
{
    return slot >= 0 && slot < net_no_slot ? net_client.server_grid[slot] : 0;
}

const int32_t* net_server_grid()
{
    return net_client.socket != -1 ? net_client.server_grid : nullptr;
}

const char* net_server_track_folder()
{
    return net_client.socket != -1 ? net_client.track_name : nullptr;
}

void net_race_description(int32_t race_tics, int32_t laps, char* out, int32_t size)
{
    if (race_tics < 1) {
        snprintf(out, (size_t)size, "%d laps", laps);
        return;
    }
    const int32_t minutes = (int32_t)(race_tics * race.tic_length / 60.0 + 0.5);
    if (laps < 1)
        snprintf(out, (size_t)size, "%d minutes", minutes);
    else
        snprintf(out, (size_t)size, "%d minutes + %d laps", minutes, laps);
}
