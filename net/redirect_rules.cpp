// The redirect rules: one hop, and no way from a public server into a
// private network.
#include "net/redirect_rules.h"

#include <cstdio>

#include "core/console.h"
#include "net/net_client.h"

// Classifies IPv4 addresses as local or public by their leading bits, and turns a server's
// redirect into the next connect target while redirect_hops is still 0.
int net_address_is_local(const net_address* address)
{
    const uint32_t a = net_address_ipv4(address);
    const uint32_t top = a >> 24;
    return top == 0 || top == 10 || top == 127 || top >= 224 || (a & 0xffc00000u) == 0x64400000u ||
           (a & 0xffff0000u) == 0xa9fe0000u || (a & 0xfff00000u) == 0xac100000u || (a & 0xffff0000u) == 0xc0a80000u;
}

void net_follow_redirect(const char* host)
{
    if (net_client.redirect_hops > 0) {
        char line[200];
        snprintf(line, sizeof line, "Not following a second redirect (to '%.127s')\n", host);
        console_print(line);
        return;
    }
    snprintf(net_client.connect_target, sizeof net_client.connect_target, "%.127s", host);
    net_client.redirect_hops = 1;
}
