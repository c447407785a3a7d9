// Steps of the track script whose other end belongs to a part of the game
// built later: each keeps its place and does nothing until that part fills
// it in.
#pragma once

// A script message the track's "nofrills.js" broadcasts to the other
// players: when the socket is open, "%d %.128s" with the race id and the
// text queued as a reliable script message (sub-kind 32). Needs the
// connection state machine's race id.
void script_broadcast_to_server(const char* text);
