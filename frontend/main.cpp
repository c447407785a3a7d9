// The program entry: the front end's program with the track editor and the
// network client, which sit above it, reached through the hooks they install.
#include "editor/editor_hooks.h"
#include "frontend/program.h"
#include "net/net_install.h"

int main(int argc, char** argv)
{
    editor_install();
    net_install();
    return program_main(argc, argv);
}
