// The network client's connection record.
#include "net/net_client.h"

net_client_state net_client = {-1, {}, 160, 0};

int net_socket_open()
{
    return net_client.socket != -1;
}
