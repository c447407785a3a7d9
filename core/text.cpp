/*
 * Compares bytes exactly, so upper and lower case differ.
 */
#include "core/text.h"

#include <cctype>
#include <cstring>

int string_ends_with(const char* text, const char* suffix)
{
    size_t text_length = strlen(text);
    size_t suffix_length = strlen(suffix);
    // Without this test the subtraction below would wrap round.
    if (suffix_length > text_length)
        return 0;
    return memcmp(text + text_length - suffix_length, suffix, suffix_length) == 0;
}

int match_keyword(const char* line, const char* word)
{
    while (isspace((unsigned char)*line))
        ++line;
    size_t length = strlen(word);
    if (strncmp(line, word, length) != 0)
        return 0;
    // The word must end here: "tagged" does not match "tag".
    char next = line[length];
    return next == 0 || isspace((unsigned char)next);
}
