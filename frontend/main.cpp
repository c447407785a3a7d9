// The program entry: the front end's program with the track editor, which
// sits above it, reached through the hooks it installs.
#include "editor/editor_hooks.h"
#include "frontend/program.h"

int main(int argc, char** argv)
{
    editor_install();
    return program_main(argc, argv);
}
