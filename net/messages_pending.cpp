// Stand-ins for the reliable sub-messages while server_messages.cpp is not in
// the tree (net/CMakeLists.txt leaves this file out once it is).
#include "net/server_messages.h"

void handle_message_packet(unsigned char*, int32_t) {}
void net_send_setup() {}
void net_send_alive() {}
void net_send_gate_time(int32_t, int32_t) {}
void net_upload_step() {}
void net_reset_server_messages() {}
void server_messages_install() {}
