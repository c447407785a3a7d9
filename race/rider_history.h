// The race's side of the state history: riders driven from recorded frames
// (remote riders, demo riders, ghosts) rebuilt every tic at the delayed tic,
// whether such a rider is current enough to collide with, to hold back the
// results or to be drawn and heard at all, and the emptying of every slot's
// history when a race begins. The rings themselves are bike/state_history.h;
// the rebuild of one rider is bike/frame_replay.h. Main thread only.
#pragma once
#include <cstdint>

// Every slot: the ring emptied, last update and ping zero; the local grid
// position back to the warm-up place.
void reset_slot_histories();

// Every slot driven from history rebuilt from its frames around `tic` (the
// current tic less the playback delay); a slot with no frames stays as it
// was.
void apply_history_riders(int32_t tic);

// Online: a history-driven rider takes part in collisions with the local
// rider this tic.
int remote_rider_current(int slot);
// Offline: a demo rider has frames around the current tic and its newest is
// at most 10 s old, so it still holds the results back.
int history_rider_counts(int slot);
// Online: the slot's last update is less than 1 s old.
int remote_rider_recent(int slot);
// The race's reasons to hide a filled slot: in online warm-up every local
// rider but the viewed one; a history-driven rider with no frame within 1 s
// of the current tic or not current. Installed as the bike code's
// `race_hides_rider`.
int race_rider_hidden(int slot);
