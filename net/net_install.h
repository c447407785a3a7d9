// Puts the network client where the layers below reach it: the front end's
// hook table (frontend/net_hooks.h), the track loader's server steps
// (race/track_load_steps.h) and the intake's handlers of server datagrams
// and reliable messages. Called once by the program's entry before start-up.
#pragma once

void net_install();
