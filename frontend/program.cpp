#include "frontend/program.h"

#include "core/alloc.h"
#include "core/intern.h"
#include "platform/home_folder.h"
#include "platform/log.h"

#include <clocale>
#include <cstdio>
#include <xmmintrin.h>

// Denormals would make the simulation slow and machine-dependent: flush them
// to zero (and treat denormal inputs as zero) for the whole run.
static void flush_denormals_to_zero()
{
    _mm_setcsr(_mm_getcsr() | 0x8040);
}

// Opens the log in the home folder. The full start-up (finding the game data,
// the file index) takes this over once it exists.
static void open_log_in_home_folder()
{
    char app_data[4096];
    if (!local_app_data_folder(app_data, sizeof app_data))
        return;
    char home[4200];
    snprintf(home, sizeof home, "%s/Velmoor/", app_data);
    make_folders(home);
    log_printf("KAVO_LOGFILE=%slastlog.txt", home);
}

int program_main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    setlocale(LC_ALL, "C");
    flush_denormals_to_zero();
    open_log_in_home_folder();
    log_printf("Velmoor starting\n");

    log_printf("Shutting down\n");
    free_interned_strings();
    log_printf(nullptr);
    dump_allocations();
    return 0;
}
