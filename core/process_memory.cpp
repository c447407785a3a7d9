#include "core/process_memory.h"

#include "platform/log.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

void tune_process_memory_for(uint64_t physical_bytes)
{
    const uint64_t mib = 1024 * 1024;
    if (physical_bytes < 64 * mib) {
        log_printf("Working set left alone - less than 64 MB physical memory\n");
        return;
    }
    uint64_t high = (physical_bytes < 2048 * mib ? physical_bytes : 2048 * mib) - 32 * mib;
    uint64_t low = high < 1024 * mib ? high : 1024 * mib;
    log_printf("Setting working set range to %u - %u\n", (unsigned)low, (unsigned)high);
    log_printf("Working set not changed - left to the system on this platform\n");
    log_printf("Priority not changed - left to the system on this platform\n");
}

void give_back_free_heap()
{
    // A race frees what the one before it built, but the C heap keeps the
    // freed pages of every arena (the GL driver's threads have their own),
    // so the resident size would creep up race after race.
    if (malloc_trim(0)) log_printf("Free heap memory given back to the system\n");
}

int give_back_pages(void* start, size_t bytes)
{
    static const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    const uintptr_t first = ((uintptr_t)start + page - 1) & ~(page - 1);
    const uintptr_t end = ((uintptr_t)start + bytes) & ~(page - 1);
    if (end <= first) return 1;
    if (madvise((void*)first, end - first, MADV_DONTNEED) != 0) {
        log_printf("Could not give back %u bytes of idle memory\n", (unsigned)(end - first));
        return 0;
    }
    return 1;
}

void tune_process_memory()
{
    struct sysinfo info;
    uint64_t total = 0;
    if (sysinfo(&info) == 0)
        total = (uint64_t)info.totalram * info.mem_unit;
    tune_process_memory_for(total);
    give_back_free_heap();
}
