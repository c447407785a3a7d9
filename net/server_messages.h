// What travels over the reliable channel: one sub-kind byte and its payload
// per message, both ways, and what the client does with each server message.
//
// Server messages arrive whole and in order ([17][sequence][sub-kind] then
// the payload from offset 6) through net_message_handler, which points at
// handle_message_packet from the start. Client messages are built here and
// queued with net_queue_reliable ([17][slot][cookie][sequence][sub-kind],
// payload from offset 14); every sender prints "Not connected to server"
// and sends nothing while the socket is closed.
//
// Server text commands (run_server_command) are matched in a fixed order:
// a few as the whole text, a few as a word followed by white space or the
// end, two as a "%f" number. Numbers that are not finite are refused, so a
// server can never put NaN or infinity into the riders' timing.
//
// The state the commands set lives where it is read: the no-arcade flag
// with the setup application (server_disables_arcade), the off-course bias
// and scale with the race state, the knock-out table with the bike code.
// The upload, the pending redirect and the setup-change report timer are in
// net_client (net_client.h).
//
// File upload: "sendfile NAME" opens "@outgoing/NAME" and asks the server;
// once the server said "sendready", each tic's upload step sends the next
// 256 bytes as "sendpart -"+bytes every 0.25 s, and at the end of the file
// "namefile NAME". A read error stops the upload without "namefile", so the
// server never takes a cut-short file for a whole one. The client reset
// closes the upload and clears the ready flag: a new connection starts
// clean, and a transfer never continues into a server that did not ask.
//
// Main thread only.
#pragma once
#include <cstdint>

// The sub-kind byte of a reliable message.
enum rmsg_kind {
    rmsg_setup = 3,        // client: the rider identity text
    rmsg_chat = 19,        // both: a chat line (client: also the setup report)
    rmsg_alive = 20,       // server: alive query; client: still here
    rmsg_gate_times = 21,  // both: gate crossings
    rmsg_command = 24,     // server: a text command; client: upload messages
    rmsg_erosion = 27,     // both: [race id][erosion record]
    rmsg_alive_reply = 31, // client: the answer to an alive query
    rmsg_script = 32,      // both: "%d %.128s", race id and message
};

// Offset of the payload in a server reliable datagram.
const int32_t server_payload_offset = 6;
// Bytes of the upload text: "@outgoing/" + name while opening, then
// "namefile " + name.
const int32_t upload_text_size = 1024;
// Bytes of a pending redirect's host, its NUL included.
const int32_t redirect_host_size = 128;
const int32_t upload_part_bytes = 256;
const double upload_part_interval = 0.25;
const double setup_report_interval = 5.0;
const double redirect_delay = 10.0;
// The knock-out table's entries are clamped to one hour of tics.
const int32_t knockout_limit = 460800;

// One server reliable datagram, whole: `data` holds `length` bytes (at
// least 1, at most 1023) and has room for a NUL after the last one.
void handle_message_packet(unsigned char* data, int32_t length);

// Executes one server text command (any text; unknown ones do nothing).
void run_server_command(const char* text);

// ---- Client messages ----
// The rider identity text (rmsg_setup), cut to what fits in a message.
void net_send_setup();
// The still-here message of warm-up (rmsg_alive).
void net_send_alive();
// The own rider's latest crossing (rmsg_gate_times) in the current race.
void net_send_gate_time(int32_t crossing, int32_t tic);
// A finished wheel batch of ground wear: offline straight into the local
// erode queue; online to the server only (the wear shows when the server
// sends it back). Installed as the terrain's network sender.
void net_send_erosion_record(const uint8_t* record, int32_t length);
// A track script's broadcast to the other players of this race.
void script_broadcast_to_server(const char* text);

// ---- File upload ----
// The console's "sendfile" with the text after the command word.
void start_file_upload(const char* name);
// Per tic while connected (the network step calls it before the resend).
void net_upload_step();

// ---- Setup-change report ----
// Marks the setup as changed: the network step then sends the identity text.
void net_mark_setup_changed();
// Once per drawn frame: every 5 s, when any setup value changed, the list
// of changed values goes out as chat (online) or to the console (offline).
void report_setup_changes();

// ---- Lifecycle ----
// The client reset's share of this module: the upload is closed and
// forgotten and its ready flag cleared; the no-arcade flag, off-course bias
// (10) and scale (1.5) and the setup-changed flag go back to their start.
// The pending redirect is left for the reset to consume; the knock-out table
// keeps its values for the whole run.
void net_reset_server_messages();
// Puts the terrain's erosion sender in place (once, at start-up).
void server_messages_install();
