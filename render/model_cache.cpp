// The model cache: models by name, stamped with the load generation, with
// their level-of-detail chains found in the file index.
#include "render/model.h"
#include "render/model_lod_files.h"
#include "render/model_services.h"
#include "render/render_options.h"

#include "core/alloc.h"
#include "core/array.h"
#include "core/console.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

int32_t model_generation = 0;

namespace {

// Each entry owns the full-detail level of one model. Coarser levels hang off its next_lod chain
// and are not entries themselves.
growable_array cache = { nullptr, 0, 0, sizeof(model*) };

model** cache_items()
{
    return array_items<model*>(&cache);
}

} // namespace

// get_model asks here before it loads, so names that differ only in case share one entry, the one
// loaded first.
model* find_model(const char* name)
{
    for (int32_t i = 0; i < cache.count; i++) {
        model* m = cache_items()[i];
        if (strcmp(m->name, name) == 0) {
            m->generation = model_generation;
            return m;
        }
        if (strcasecmp(m->name, name) == 0) {
            char line[1024];
            snprintf(line, sizeof line, "Warning: case mismatch on '%.900s'", name);
            console_print(line);
            m->generation = model_generation;
            return m;
        }
    }
    return nullptr;
}

model* get_model(const char* name)
{
    if (model* m = find_model(name))
        return m;
    model* m = load_model_file(name);
    if (!m)
        return nullptr;
    m->lod_distance = 0;
    m->next_lod = nullptr;
    m->generation = model_generation;
    if (!cache.items)
        array_init(&cache, sizeof(model*), 16);
    // Until the append succeeds nothing else holds the model, so a failure has to free it here.
    if (!array_append(&cache, &m)) {
        free_model(m);
        return nullptr;
    }
    if (name[0] == '@')
        add_lod_levels(m, name, lod_candidate_names());
    return m;
}

void release_models(int all)
{
    // Runs backwards because a removal shifts the later entries down, and those have been visited
    // already.
    for (int32_t i = cache.count - 1; i >= 0; i--) {
        model* m = cache_items()[i];
        // With the current generation at 3, stamps 0 and 3 stay and a stamp of 2 goes.
        if (!all && (m->generation == 0 || m->generation == model_generation))
            continue;
        if (render_options.verbose) {
            char line[1024];
            snprintf(line, sizeof line, "deleting model %.900s", m->name);
            console_print(line);
        }
        // Takes the whole level chain along, so the stamps of coarser levels are not consulted.
        // The name lies in the freed block, which is why the message comes first.
        free_model(m);
        memmove(cache_items() + i, cache_items() + i + 1, (cache.count - i - 1) * sizeof(model*));
        cache.count--;
    }
    if (all)
        array_free(&cache);
}

const char* get_model_name(const model* m)
{
    return m->name;
}

int32_t cached_model_count()
{
    return cache.count;
}

// Accepts "2", "1.5" and "2.wq" but not "2b.wq". The level is written only on success.
int lod_suffix_number(const char* rest, float* level)
{
    // Only a plain decimal number: digits with an optional fraction.
    const char* p = rest;
    if (*p < '0' || *p > '9')
        return 0;
    while (*p >= '0' && *p <= '9')
        p++;
    // A dot belongs to the number only when a digit follows; in "2.wq" it starts the extension.
    if (*p == '.' && p[1] >= '0' && p[1] <= '9') {
        p++;
        while (*p >= '0' && *p <= '9')
            p++;
    }
    if (*p != '\0' && *p != '.')
        return 0;
    *level = strtof(rest, nullptr);
    return 1;
}

// Two to the power of the level: 3 gives 8, 1.5 about 2.83.
float lod_distance_of(float level)
{
    return std::exp(level * std::log(2.0f));
}

// The walk starts at m itself, so the full-detail level stays first. With 4 and 16 in the chain, 8
// goes between them.
void insert_lod_level(model* m, model* level)
{
    model* before = m;
    while (before->next_lod && before->next_lod->lod_distance < level->lod_distance)
        before = before->next_lod;
    level->next_lod = before->next_lod;
    before->next_lod = level;
}

void add_lod_levels(model* m, const char* name, const char* const* index_names)
{
    if (!index_names || name[0] != '@')
        return;
    const char* base = name + 1;
    const char* dot = strrchr(base, '.');
    size_t base_length = dot ? static_cast<size_t>(dot - base) : strlen(base);
    for (const char* const* entry = index_names; *entry; entry++) {
        const char* candidate = *entry;
        // The first comparison must succeed before the second looks past base_length, as it proves
        // the candidate is that long. For "@frame.wq" the base is "frame", and "frame_lod2.wq"
        // matches.
        if (strncasecmp(candidate, base, base_length) != 0 || strncasecmp(candidate + base_length, "_lod", 4) != 0)
            continue;
        float level;
        if (!lod_suffix_number(candidate + base_length + 4, &level))
            continue;
        float distance = lod_distance_of(level);
        bool known = false;
        // Equal suffix values give equal distances, so "_lod2" and "_lod2.0" both mean 4 and the
        // first that loads wins.
        for (model* l = m->next_lod; l; l = l->next_lod)
            known |= l->lod_distance == distance;
        if (known)
            continue;
        char lod_name[1100];
        int n = snprintf(lod_name, sizeof lod_name, "@%s", candidate);
        if (n < 0 || n >= static_cast<int>(sizeof lod_name))
            continue;
        // "@frame_lod2.wq.gz" is asked for as "@frame_lod2.wq".
        if (n > 3 && strcasecmp(lod_name + n - 3, ".gz") == 0)
            lod_name[n - 3] = '\0';
        model* lod = load_model_file(lod_name);
        if (!lod)
            continue;
        lod->lod_distance = distance;
        lod->next_lod = nullptr;
        lod->generation = m->generation;
        insert_lod_level(m, lod);
    }
}
