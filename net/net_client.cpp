// The network client's connection record.
#include "net/net_client.h"

net_client_state net_client;

int net_socket_open()
{
    return net_client.socket != -1;
}
