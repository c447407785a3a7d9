// SDL's joystick and game controller support, started on first use by the
// device discoveries.
#pragma once

// Starts SDL's game controllers (and joysticks) when they are not running:
// joystick events on (the buffered devices read them), events also while the
// window is in the background (pads are read whatever has the focus). 1, or 0
// after a log line when SDL cannot start them.
int start_controller_input();
