// The scene export: the statues, billboards and ground of the loaded track
// as a scene description for an off-line ray tracer, in the track folder's
// "track.pov". Models are declared once each and placed by matrix; the
// billboards refer to objects of their texture's name that the scene's
// author supplies; the ground is the height field saving writes.
#pragma once

struct vfs_file;

// Writes a file name as an identifier: one leading '@' and the folders
// dropped, the extension cut, '_' before a leading digit, anything but
// letters and digits as '_' ("@models/3d-tree.png" gives "_3d_tree").
void write_pov_identifier(vfs_file* stream, const char* name);

// The scene text onto a stream.
void write_track_pov_stream(vfs_file* stream);
// 'p': writes "@" + track folder + "/track.pov" whole and shows "Pov!"; a
// file that cannot be created is reported on the console. 1 when written.
int export_track_pov();
