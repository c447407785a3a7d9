// Sending a file from the outgoing folder to the race server, 256 bytes at a time.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/vfs.h"
#include "frontend/main_loop.h"
#include "net/net_client.h"
#include "net/reliable_channel.h"
#include "net/server_messages.h"

namespace {

// Sends one file to the server as a run of reliable command messages. start_file_upload checks the
// name, opens the file and queues "sendfile"; the server's "sendready" sets upload_ready, which
// lets net_upload_step read and queue one part per interval. When a read returns nothing, the step
// queues the "namefile" text that start_file_upload left in upload_text. The open file pointer in
// net_client is the shared sign that an upload is in progress.
const char outgoing_folder[] = "@outgoing/";
const char part_prefix[] = "sendpart -";

// Nulling the pointer stops net_upload_step from reading a closed file and keeps send_denied from
// closing it twice.
void forget_upload()
{
    vfs_close(net_client.upload_file);
    net_client.upload_file = nullptr;
}

// Letters, digits, '_' and '.', and not a name of the folder itself or
// its parent.
int plain_upload_name(const char* name)
{
    // The cast matters because isalnum is undefined for negative char values. Slashes fail the
    // test, so a name stays a single path component.
    for (const char* p = name; *p; p++)
        if (!isalnum((unsigned char)*p) && *p != '_' && *p != '.') {
            console_print("Filename may only contain alphanumeric characters, '_' or '.'");
            return 0;
        }
    // An empty name passes the loop above without a single test, so it is refused here.
    if (!name[0] || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
        console_print("Filename must name a file");
        return 0;
    }
    return 1;
}

} // namespace

void start_file_upload(const char* argument)
{
    const char* name = argument ? argument : "";
    while (*name && isspace((unsigned char)*name))
        name++;
    if (!plain_upload_name(name))
        return;
    // sizeof counts the NUL, so this covers the 10 folder characters, the name and the terminator.
    // The later "namefile " prefix has 9 characters and therefore fits as well.
    if (strlen(name) + sizeof outgoing_folder > (size_t)upload_text_size) {
        console_print("Filename too long");
        return;
    }
    // The name checks come first, so a rejected name leaves a running transfer alone.
    if (net_client.upload_file) {
        forget_upload();
        console_print("Stopping previous transfer");
    }
    snprintf(net_client.upload_text, sizeof net_client.upload_text, "%s%s", outgoing_folder, name);
    net_client.upload_file = vfs_open(net_client.upload_text, "rb");
    if (!net_client.upload_file) {
        console_print("Can't open file");
        net_client.upload_text[0] = 0;
        return;
    }
    // The path is no longer needed once the file is open, so the buffer now holds the closing
    // command.
    snprintf(net_client.upload_text, sizeof net_client.upload_text, "namefile %s", name);
    if (net_queue_reliable(rmsg_command, "sendfile", 8)) {
        console_print("Sending file");
        return;
    }
    // The server was not asked, so it will never say "sendready" for it.
    forget_upload();
    net_client.upload_text[0] = 0;
}

void net_upload_step()
{
    if (!net_client.upload_ready || running_time < net_client.upload_next_part_time || !net_client.upload_file)
        return;
    // Counted from now rather than from the old due time, so a long pause is not followed by a
    // burst of parts.
    net_client.upload_next_part_time = running_time + upload_part_interval;
    unsigned char part[sizeof part_prefix - 1 + upload_part_bytes];
    memcpy(part, part_prefix, sizeof part_prefix - 1);
    const int32_t got = vfs_read(net_client.upload_file, part + sizeof part_prefix - 1, upload_part_bytes);
    if (vfs_read_error(net_client.upload_file)) {
        // No "namefile": the server must not keep a cut-short file as whole.
        forget_upload();
        net_client.upload_text[0] = 0;
        console_print("Can't read file, transfer stopped");
        return;
    }
    // A short last part goes out with its real length. The end shows on the following step, when
    // the read gives 0.
    if (got > 0) {
        net_queue_reliable(rmsg_command, part, (int32_t)(sizeof part_prefix - 1) + got);
        return;
    }
    forget_upload();
    net_queue_reliable(rmsg_command, net_client.upload_text, (int32_t)strlen(net_client.upload_text));
}
