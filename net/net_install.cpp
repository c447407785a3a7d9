// The network client's hooks into the front end and the race.
#include "net/net_install.h"

#include "frontend/net_hooks.h"
#include "net/connection.h"
#include "net/datagram_intake.h"
#include "net/reliable_channel.h"
#include "net/server_messages.h"
#include "net/slot_descriptions.h"
#include "net/socket_layer.h"
#include "race/track_load_steps.h"

namespace {

// Connects the network client to the rest of the program by storing function pointers; no
// networking happens here. net_install fills the front end's hook table and the track loader's
// server hooks, then registers the handlers for incoming datagrams and reliable messages. The
// readiness hook, client_ready, answers 1 unconditionally.
int client_ready()
{
    return 1;
}

} // namespace

void net_install()
{
    net_hooks.tic = net_tic;
    net_hooks.connected = net_connected;
    net_hooks.estimated_server_tic = net_estimated_server_tic;
    net_hooks.rider_ping_tics = net_rider_ping_tics;
    net_hooks.grid_position = net_grid_position;
    net_hooks.send_disconnect = send_disconnect;
    net_hooks.reset = net_reset;
    net_hooks.cleanup = net_cleanup;
    net_hooks.client_ready = client_ready;
    net_hooks.connection_state = net_connection_state;
    net_hooks.request_close = net_request_close;
    net_hooks.send_restart_request = send_restart_request;
    net_hooks.set_connect_target = net_set_connect_target;
    net_hooks.server_grid_code = net_server_grid_code;
    net_hooks.slot_description = net_slot_description;
    net_hooks.set_fake_link = net_set_fake_link;
    net_hooks.queue_reliable = net_queue_reliable;
    net_hooks.set_password = net_set_password;
    net_hooks.start_file_upload = start_file_upload;
    net_hooks.mark_setup_changed = net_mark_setup_changed;
    net_hooks.report_setup_changes = report_setup_changes;

    // Through these the track loader asks for the server's grid, track folder and rider
    // identities.
    server_race_hooks.grid = net_server_grid;
    server_race_hooks.track_folder = net_server_track_folder;
    server_race_hooks.rider_identity = net_server_rider_identity;

    // Datagram kinds are looked up in their own table. Reliable messages instead reach the single
    // net_message_handler, after net_take_reliable has put them in order.
    net_install_kind_handlers();
    net_message_handler = handle_message_packet;
    server_messages_install();
}
