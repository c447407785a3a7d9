// The track folder's "edinfo" file: the editor's gradients, one command a
// line. "add_gradient %f %f %f %f" (start x, start z, end x, end z) appends a
// gradient with an empty profile and selects it; "add_point %d %f %f"
// (segment type, distance, height) appends a point to the selected one.
#pragma once

struct vfs_file;

// Reads "@" + track folder + "/edinfo" into the gradient list; a missing
// file means no gradients. The last gradient read ends up selected.
void read_edinfo();
// Reads the lines of an open stream.
void read_edinfo_stream(vfs_file* stream);
// Writes every gradient to "@" + track folder + "/edinfo", whole or not at
// all; 0 (with a console line) when it cannot.
int write_edinfo();
