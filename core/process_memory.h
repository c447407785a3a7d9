// Memory tuning done at the end of every track load.
#pragma once
#include <cstddef>
#include <cstdint>

// Reads the physical memory and logs the working-set range the game would
// ask for. On this platform the working set and the process priority are
// left to the system (changing them needs privileges), and the log says so;
// the C heap's free pages are given back.
void tune_process_memory();

// Hands the pages the C heap holds free back to the system (every arena);
// tune_process_memory does it last.
void give_back_free_heap();

// The same for a given amount of physical memory, in bytes.
void tune_process_memory_for(uint64_t physical_bytes);

// Hands the whole pages inside [start, start + bytes) back to the system;
// they read as zeros when next touched. For memory kept for the run (static
// tables) that is idle until it is cleared again. Returns 0 when the system
// refused, with a log line.
int give_back_pages(void* start, size_t bytes);
