/*
 * Defines the two shared handles, both null until something assigns them.
 */
#include "platform/main_handles.h"

display* main_display = nullptr;
sound_handle* main_sound = nullptr;
