// Where a server may send the client. A redirect is followed once: the
// server it leads to cannot send the client on again. It may lead to a
// loopback, private, link-local or other non-public address only when the
// server the player chose was itself on one, so a server on the internet
// cannot point the client at machines of the player's own network.
#pragma once

#include "net/socket_layer.h"

// 1 for an IPv4 address that is not a public unicast one: 0/8, 10/8,
// 100.64/10, 127/8, 169.254/16, 172.16/12, 192.168/16 and 224/3
// (multicast, reserved, broadcast).
int net_address_is_local(const net_address* address);

// Makes `host` the connect target of a redirect, unless the client already
// followed one to reach the present server (then a console line says so).
// The address rule is applied when the target is resolved.
void net_follow_redirect(const char* host);
