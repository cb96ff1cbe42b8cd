// The files and stop signals of a command-line program, on Windows.
#if defined(_WIN32)

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "platform/files.h"

std::FILE* PlatformCreateNewFile(const char* path, int) {
    // _O_EXCL is CreateFile's CREATE_NEW: a name that exists (a link
    // included) is never opened. A file's mode here is its read-only
    // attribute, and a read-only file is never replaced.
    const int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* f = _fdopen(fd, "wb");
    if (f == nullptr) {
        const int e = errno;
        _close(fd);
        _unlink(path);
        errno = e;
        return nullptr;
    }
    std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

// The C runtime marks descriptors 0, 1 and 2 open at start-up whether or not
// the process has a standard handle for each (a missing one reads and writes
// nothing), so a file opened later never takes their numbers.
bool PlatformOpenClosedStandardDescriptors() { return true; }

namespace {

PlatformFileKey KeyOfHandle(HANDLE h) {
    PlatformFileKey key;
    BY_HANDLE_FILE_INFORMATION info;
    if (h == INVALID_HANDLE_VALUE || h == nullptr || GetFileType(h) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(h, &info))
        return key;
    key.device = info.dwVolumeSerialNumber;
    key.file = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    key.valid = true;
    return key;
}

}  // namespace

PlatformFileKey PlatformKeyOfDescriptor(int fd) {
    return KeyOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

PlatformFileKey PlatformKeyOfPath(const char* path) {
    // Opened for no access at all, sharing everything: only to ask which file it is.
    const HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return PlatformFileKey{};
    const PlatformFileKey key = KeyOfHandle(h);
    CloseHandle(h);
    return key;
}

// A new file's owner is the user who makes it; its access comes from the folder.
void PlatformTakeOwner(std::FILE*, const char*) {}

int PlatformFileMode(const char* path) {
    struct _stat64 st;
    if (_stat64(path, &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

bool PlatformMayWrite(const char* path) {
    return _access(path, 2) == 0;
}

int PlatformSyncFile(std::FILE* stream) {
    struct _stat64 st;
    const int fd = _fileno(stream);
    if (fd < 0 || _fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return 0;
    return _commit(fd) == 0 ? 0 : errno;
}

long long PlatformRegularFileSize(std::FILE* stream) {
    struct _stat64 st;
    const int fd = _fileno(stream);
    if (fd < 0 || _fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return -1;
    return static_cast<long long>(st.st_size);
}

long long PlatformTell(std::FILE* stream) { return static_cast<long long>(_ftelli64(stream)); }

bool PlatformSeek(std::FILE* stream, long long offset) { return _fseeki64(stream, offset, SEEK_SET) == 0; }

void PlatformCatchStopSignals(void (*handler)(int)) {
    for (const int sig : {SIGINT, SIGTERM}) {
        if (std::signal(sig, handler) == SIG_IGN) std::signal(sig, SIG_IGN);
    }
}

void PlatformRemoveFileInHandler(const char* path) { _unlink(path); }

#endif  // _WIN32
