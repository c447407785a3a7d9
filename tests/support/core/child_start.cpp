// Linked into every test program above the platform: a test's child process
// decides the game-data and home roots again from its own environment.
#include "core/search_roots.h"
#include "tests/support/subprocess.h"

namespace {

const bool registered = [] {
    on_child_start(free_search_roots);
    return true;
}();

} // namespace
