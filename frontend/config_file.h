// The configuration file "@config": one key=value line per setting, read
// once at start-up over the defaults and written once at shutdown. Sliders
// are stored as numbers, choices as their option's text, text fields as
// their text, key bindings in their own small syntax; the bike setup block
// sits in the middle.
#pragma once

struct vfs_file;

// 0 when "@config" cannot be opened (the defaults stay, nothing is said), and
// when it holds text but not one setting could be read from it: then it is
// renamed "config.unreadable" in the home folder, so the file written at
// shutdown does not replace the player's own, and the log and standard error
// say so.
int read_config();
// 0 when "@config" cannot be written, after a log line.
int write_config();

// The same over an open stream: the number of lines whose key was known;
// `had_text`, when given, is set when any line held more than white space.
int read_config_stream(vfs_file* file, int* had_text = nullptr);
void write_config_stream(vfs_file* file);
// Every setting the file holds but the bike setup block and the key
// bindings back at its built-in default; the track and video mode named by
// a file read before are forgotten.
void reset_config_settings();
// One line's key and value (trailing line ends already removed); 1 when the
// key is a setting's.
int read_config_line(const char* key, const char* value);
