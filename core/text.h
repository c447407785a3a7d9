// Small text tests shared by the loaders and the command parsers.
#pragma once

// 1 when `text` ends with `suffix` (byte for byte); an empty suffix matches.
int string_ends_with(const char* text, const char* suffix);

// 1 when `line`, after leading white space, starts with `word` followed by
// white space or the end of the line.
int match_keyword(const char* line, const char* word);
