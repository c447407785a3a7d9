// Time and memory bounds of script heaps: the block-listing allocator and the CPU-time timer that stops a run.
#include "script/script_guard.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <link.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/log.h"

// ---- The allocator ----

// Every block starts with this header; 32 bytes keep the payload aligned as
// malloc's is.
struct alignas(16) block_header {
    block_header* previous;
    block_header* next;
    uint64_t size;
    uint64_t unused;
};
static_assert(sizeof(block_header) == 32);

struct script_memory {
    block_header* first;
    uint64_t used;
    uint64_t limit;
};

script_memory* script_memory_create(uint64_t limit)
{
    auto* memory = (script_memory*)calloc(1, sizeof(script_memory));
    if (memory) memory->limit = limit;
    return memory;
}

void script_memory_release(script_memory* memory)
{
    if (!memory) return;
    block_header* block = memory->first;
    while (block) {
        block_header* next = block->next;
        free(block);
        block = next;
    }
    free(memory);
}

uint64_t script_memory_used(const script_memory* memory)
{
    return memory ? memory->used : 0;
}

void script_memory_set_limit(script_memory* memory, uint64_t limit)
{
    memory->limit = limit;
}

bool script_memory_charge(script_memory* memory, uint64_t bytes)
{
    if (!memory) return true;
    if (bytes > memory->limit || memory->used > memory->limit - bytes) return false;
    memory->used += bytes;
    return true;
}

void script_memory_discharge(script_memory* memory, uint64_t bytes)
{
    if (!memory) return;
    memory->used -= bytes < memory->used ? bytes : memory->used;
}

static void link_block(script_memory* memory, block_header* block)
{
    block->previous = nullptr;
    block->next = memory->first;
    if (memory->first) memory->first->previous = block;
    memory->first = block;
}

static void unlink_block(script_memory* memory, block_header* block)
{
    if (block->previous)
        block->previous->next = block->next;
    else
        memory->first = block->next;
    if (block->next) block->next->previous = block->previous;
}

static bool within_budget(const script_memory* memory, uint64_t old_size, uint64_t new_size)
{
    if (new_size > memory->limit) return false;
    return memory->used - old_size <= memory->limit - new_size;
}

void* script_memory_alloc(void* udata, duk_size_t size)
{
    auto* memory = (script_memory*)udata;
    if (size == 0) size = 1;
    if (!within_budget(memory, 0, size)) return nullptr;
    auto* block = (block_header*)malloc(sizeof(block_header) + size);
    if (!block) return nullptr;
    block->size = size;
    link_block(memory, block);
    memory->used += size;
    return block + 1;
}

void script_memory_free(void* udata, void* pointer)
{
    if (!pointer) return;
    auto* memory = (script_memory*)udata;
    block_header* block = (block_header*)pointer - 1;
    unlink_block(memory, block);
    memory->used -= block->size;
    free(block);
}

void* script_memory_realloc(void* udata, void* pointer, duk_size_t size)
{
    if (!pointer) return script_memory_alloc(udata, size);
    if (size == 0) {
        script_memory_free(udata, pointer);
        return nullptr;
    }
    auto* memory = (script_memory*)udata;
    block_header* block = (block_header*)pointer - 1;
    if (!within_budget(memory, block->size, size)) return nullptr;
    unlink_block(memory, block);
    auto* grown = (block_header*)realloc(block, sizeof(block_header) + size);
    if (!grown) {
        link_block(memory, block);
        return nullptr;
    }
    memory->used = memory->used - grown->size + size;
    grown->size = size;
    link_block(memory, grown);
    return grown + 1;
}

// ---- The timer ----

namespace {

// The engine library's executable code: only there may a run be left.
uintptr_t engine_code_begin, engine_code_end;

int find_engine_segment(dl_phdr_info* info, size_t, void* data)
{
    const uintptr_t probe = (uintptr_t)data;
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
        uintptr_t begin = info->dlpi_addr + segment.p_vaddr, end = begin + segment.p_memsz;
        if (probe >= begin && probe < end) {
            engine_code_begin = begin;
            engine_code_end = end;
            return 1;
        }
    }
    return 0;
}

// The engine must be a library of its own, or the game's code would count
// as the engine's.
void locate_engine_code()
{
    const uintptr_t probe = (uintptr_t)(void*)&duk_create_heap;
    Dl_info self{}, engine{};
    dladdr((void*)&locate_engine_code, &self);
    dladdr((void*)&duk_create_heap, &engine);
    if (!engine.dli_fbase || engine.dli_fbase == self.dli_fbase) {
        log_printf("script engine: not a shared library, long runs cannot be stopped\n");
        return;
    }
    dl_iterate_phdr(find_engine_segment, (void*)probe);
}

struct guard_state {
    sigjmp_buf* jump; // the running guarded run's, or NULL
    int32_t depth;
    script_run_result reason;
    timer_t timer;
    pid_t timer_thread; // 0: no timer yet
    int signal_number;
    volatile sig_atomic_t overdue; // the budget is spent, but the run was outside the engine
};
guard_state guard;
char fatal_text[256];

uintptr_t interrupted_address(void* context)
{
    auto* uc = (ucontext_t*)context;
#if defined(__x86_64__)
    return (uintptr_t)uc->uc_mcontext.gregs[REG_RIP];
#elif defined(__aarch64__)
    return (uintptr_t)uc->uc_mcontext.pc;
#else
    (void)uc;
    return 0;
#endif
}

void on_timer(int, siginfo_t*, void* context)
{
    if (!guard.jump) return;
    const uintptr_t at = interrupted_address(context);
    // Anywhere else (the C library, the allocator, a native) the run waits
    // for the timer's next millisecond; a long native may look at overdue
    // and cut its work short.
    if (at < engine_code_begin || at >= engine_code_end) {
        guard.overdue = 1;
        return;
    }
    sigjmp_buf* jump = guard.jump;
    guard.jump = nullptr;
    guard.reason = SCRIPT_RUN_OVER_TIME;
    siglongjmp(*jump, 1);
}

bool ensure_timer()
{
    const pid_t thread = (pid_t)syscall(SYS_gettid);
    if (guard.timer_thread == thread) return true;
    if (guard.timer_thread) {
        timer_delete(guard.timer);
        guard.timer_thread = 0;
    }
    if (!guard.signal_number) {
        locate_engine_code();
        guard.signal_number = SIGRTMIN + 5;
        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_sigaction = on_timer;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(guard.signal_number, &action, nullptr);
    }
    sigevent event;
    memset(&event, 0, sizeof event);
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = guard.signal_number;
    event._sigev_un._tid = thread;
    // The budget is the thread's own CPU time: a script is not charged for
    // the time other processes of a loaded machine take, nor for the time a
    // native spends waiting on a file.
    if (timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &guard.timer) != 0) {
        log_printf("script engine: no run timer, long runs cannot be stopped\n");
        return false;
    }
    guard.timer_thread = thread;
    return true;
}

void set_timer(int32_t milliseconds)
{
    itimerspec when;
    memset(&when, 0, sizeof when);
    if (milliseconds > 0) {
        when.it_value.tv_sec = milliseconds / 1000;
        when.it_value.tv_nsec = (long)(milliseconds % 1000) * 1000000L;
        when.it_interval.tv_nsec = 1000000L;
    }
    timer_settime(guard.timer, 0, &when, nullptr);
}

} // namespace

script_run_result script_guarded_run(int32_t milliseconds, void (*body)(void*), void* argument)
{
    if (guard.depth > 0 || milliseconds <= 0 || !ensure_timer()) {
        // Unbounded, or inside a run that already has its budget. A fatal
        // error outside any run ends the program, as the engine would.
        guard.depth++;
        body(argument);
        guard.depth--;
        return SCRIPT_RUN_FINISHED;
    }
    sigjmp_buf jump;
    guard.reason = SCRIPT_RUN_FINISHED;
    guard.depth = 1;
    guard.overdue = 0;
    if (sigsetjmp(jump, 1) != 0) {
        set_timer(0);
        guard.jump = nullptr;
        guard.depth = 0;
        guard.overdue = 0;
        return guard.reason;
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    guard.jump = &jump;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    set_timer(milliseconds);
    body(argument);
    guard.jump = nullptr;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    set_timer(0);
    guard.depth = 0;
    guard.overdue = 0;
    return SCRIPT_RUN_FINISHED;
}

bool script_run_overdue()
{
    return guard.overdue != 0;
}

void script_fatal(void*, const char* message)
{
    snprintf(fatal_text, sizeof fatal_text, "%s", message ? message : "");
    if (guard.jump) {
        sigjmp_buf* jump = guard.jump;
        guard.jump = nullptr;
        guard.reason = SCRIPT_RUN_FATAL;
        siglongjmp(*jump, 2);
    }
    log_printf("script engine: fatal error: %.200s\n", fatal_text);
    abort();
}

const char* script_fatal_message()
{
    return fatal_text;
}
