// The program entry: the front end's program with the network client and
// the track editor, which sit above it, reached through the hooks they install.
#include "editor/editor_hooks.h"
#include "frontend/program.h"
#include "net/server_messages.h"

int main(int argc, char** argv)
{
    server_messages_install();
    editor_install();
    return program_main(argc, argv);
}
