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

// Opens the null device on each of the standard descriptors 0, 1 and 2 that
// is closed (as a job started with one closed meets it), so that no file the
// program opens later takes one of their numbers and gets the messages meant
// for it. Run first, before anything is opened. False when one could not be
// opened.
bool PlatformOpenClosedStandardDescriptors();

// What makes a file itself, whatever path or descriptor reaches it (device
// and inode, or volume and file index). Left invalid for a character device
// (a terminal, the null device), which may be read and written at once, and
// where the system tells none (a path that is no file).
struct PlatformFileKey {
    unsigned long long device = 0;
    unsigned long long file = 0;
    bool valid = false;
};
PlatformFileKey PlatformKeyOfDescriptor(int fd);
PlatformFileKey PlatformKeyOfPath(const char* path);  // through links
inline bool PlatformSameFile(const PlatformFileKey& a, const PlatformFileKey& b) {
    return a.valid && b.valid && a.device == b.device && a.file == b.file;
}

// Gives the file written through `stream` the owner and group of the existing
// file `like`, as far as this process may (the group alone, or nothing, when
// it may not). Nothing on a system without owners of that kind.
void PlatformTakeOwner(std::FILE* stream, const char* like);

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
