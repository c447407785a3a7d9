#include "bike/state_history.h"

#include <cstring>

static state_history make_empty_history()
{
    state_history h = {};
    for (int32_t& tic : h.tics) tic = -1;
    return h;
}

static state_history empty_history = make_empty_history();

state_history state_histories[RIDER_SLOTS];

static bool histories_cleared = [] {
    clear_state_histories();
    return true;
}();

void clear_state_histories()
{
    (void)histories_cleared;
    for (state_history& h : state_histories) h = empty_history;
}
