// The configuration file "@config": one key=value line per setting, read
// once at start-up over the defaults and written once at shutdown. Sliders
// are stored as numbers, choices as their option's text, text fields as
// their text, key bindings in their own small syntax; the bike setup block
// sits in the middle.
#pragma once

struct vfs_file;

// 0 when "@config" cannot be opened (the defaults stay, nothing is said).
int read_config();
// 0 when "@config" cannot be written, after a log line.
int write_config();

// The same over an open stream.
void read_config_stream(vfs_file* file);
void write_config_stream(vfs_file* file);
// One line's key and value (trailing line ends already removed).
void read_config_line(const char* key, const char* value);
