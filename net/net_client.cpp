// The network client's connection record.
#include "net/net_client.h"

static net_client_state initial_client_state()
{
    net_client_state c = {};
    c.socket = -1;
    c.own_slot = 160;
    c.grid_position = 160;
    c.last_listed_slot = 160;
    // The first setup-change report and the first still-here message are
    // due 5 s after start-up.
    c.setup_report_time = 5.0;
    c.next_still_here = 5.0;
    return c;
}

net_client_state net_client = initial_client_state();

int net_socket_open()
{
    return net_client.socket != -1;
}
