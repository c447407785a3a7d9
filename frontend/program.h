// The program: start-up in its fixed order, the frame loop, and shutdown in
// its fixed order, which writes the configuration file.
#pragma once
#include <cstdint>

#include "bike/rider_slot.h"
#include "frontend/command_line.h"

// The command line as start-up read it; the menus, the race set-up and the
// network client read their values here.
extern command_line start_options;

// Runs the game with the command line; returns the process exit code.
int program_main(int argc, char** argv);
