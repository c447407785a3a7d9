/*
 * Looks up [name:value] entries in one cached copy of the environment text. Both typed readers go
 * through the same search and fall back to the caller's default when the entry is absent or
 * unreadable. The cache has no lock.
 */
#include "platform/options.h"

#include "platform/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct options_record {
    std::string text;
    bool read;
};
options_record options;

} // namespace

static const std::string& options_text()
{
    if (!options.read) {
        const char* value = getenv("KAVO_OPTIONS");
        // An unset variable is cached as empty text, so it is not asked for again either.
        options.text = value ? value : "";
        options.read = true;
    }
    return options.text;
}

void options_forget()
{
    options = options_record{};
}

// Returns the text directly behind "[name:", or NULL when the option is absent.
static const char* find_option_value(const char* name)
{
    char pattern[64];
    // At most 60 characters of the name are used: with the bracket, colon and terminator that
    // makes 63 bytes, within the buffer.
    snprintf(pattern, sizeof pattern, "[%.60s:", name);
    const char* found = strstr(options_text().c_str(), pattern);
    return found ? found + strlen(pattern) : nullptr;
}

static bool starts_with(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

int option_bool(const char* name, int default_value)
{
    const char* value = find_option_value(name);
    if (!value)
        return default_value;
    // The closing bracket is part of the match, so "yes]" counts but "yesterday]" does not.
    if (starts_with(value, "yes]") || starts_with(value, "on]"))
        return 1;
    if (starts_with(value, "no]") || starts_with(value, "off]"))
        return 0;
    log_printf("unrecognized setting for %s\n", name);
    return default_value;
}

int32_t option_int(const char* name, int32_t default_value)
{
    const char* value = find_option_value(name);
    if (!value)
        return default_value;
    char* end = nullptr;
    long number = strtol(value, &end, 10);
    if (end == value) {
        log_printf("unrecognized setting for %s\n", name);
        return default_value;
    }
    return (int32_t)number;
}
