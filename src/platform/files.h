// Files of a command-line program that writes its output beside the file it
// replaces and renames it into place, and the signals that stop it.
#pragma once

#include <cstdio>

// Creates `path` for writing (binary, unbuffered: a failed write fails the
// call that made it) only when nothing of that name exists: no file and no
// link, a link being never followed. `mode` (permission bits) is set on the
// new file's descriptor; -1 leaves the mode of a new file. Null with errno
// set when it cannot (EEXIST when the name is taken).
std::FILE* PlatformCreateNewFile(const char* path, int mode);

// The permission bits of an existing file (through links); -1 when there is
// none or it has none.
int PlatformFileMode(const char* path);

// Whether this user may write the existing file `path` (a read-only file is
// refused, as the shell and cp refuse it); errno tells why not.
bool PlatformMayWrite(const char* path);

// Makes what was written to `stream` durable when it is a regular file (other
// streams: nothing to do). 0, or the errno of the failure.
int PlatformSyncFile(std::FILE* stream);

// The size of `stream` when it is a regular file, which can be read ahead and
// returned to (PlatformTell, PlatformSeek); -1 for a pipe, a terminal or a
// device.
long long PlatformRegularFileSize(std::FILE* stream);
// The position of `stream` in bytes (-1 when it has none) and a move to an
// absolute position (false when it fails); 64-bit on every platform.
long long PlatformTell(std::FILE* stream);
bool PlatformSeek(std::FILE* stream, long long offset);

// `handler` for each signal that stops the program (interrupt, terminate, and
// where they exist hang-up and quit), except one that was ignored from the
// start (a background job keeps ignoring it). The file-size signal is ignored
// so that a write past a size limit fails (EFBIG) instead of killing the
// program.
void PlatformCatchStopSignals(void (*handler)(int));

// Removes the file `path`; safe in a signal handler.
void PlatformRemoveFileInHandler(const char* path);
