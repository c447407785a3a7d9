// The program: start-up, the main loop and shutdown.
#pragma once

// Runs the game with the command line; returns the process exit code.
int program_main(int argc, char** argv);
