// The files and stop signals of a command-line program, on POSIX systems.
#if !defined(_WIN32)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "platform/files.h"

std::FILE* PlatformCreateNewFile(const char* path, int mode) {
    // Private until its mode is set; O_EXCL with O_NOFOLLOW: a name that
    // exists, a link to anything included, is never opened.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode >= 0 ? 0600 : 0666);
    if (fd < 0) return nullptr;
    // A file system without modes keeps the new file's own.
    if (mode >= 0) (void)fchmod(fd, mode_t(mode));
    std::FILE* f = fdopen(fd, "wb");
    if (f == nullptr) {
        const int e = errno;
        close(fd);
        unlink(path);
        errno = e;
        return nullptr;
    }
    std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

bool PlatformOpenClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is taken: this one, the lower ones being open.
        const int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (got != fd) {
            if (got >= 0) close(got);
            return false;
        }
    }
    return true;
}

namespace {

PlatformFileKey KeyOf(const struct stat& st) {
    PlatformFileKey key;
    if (S_ISCHR(st.st_mode)) return key;
    key.device = static_cast<unsigned long long>(st.st_dev);
    key.file = static_cast<unsigned long long>(st.st_ino);
    key.valid = true;
    return key;
}

}  // namespace

PlatformFileKey PlatformKeyOfDescriptor(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 ? KeyOf(st) : PlatformFileKey{};
}

PlatformFileKey PlatformKeyOfPath(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 ? KeyOf(st) : PlatformFileKey{};
}

void PlatformTakeOwner(std::FILE* stream, const char* like) {
    struct stat st;
    const int fd = fileno(stream);
    if (fd < 0 || stat(like, &st) != 0) return;
    // Another user's file keeps its owner only for a process that may give
    // files away (root); its group, where this user belongs to it.
    if (fchown(fd, st.st_uid, st.st_gid) != 0) (void)fchown(fd, uid_t(-1), st.st_gid);
}

int PlatformFileMode(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

bool PlatformMayWrite(const char* path) { return access(path, W_OK) == 0; }

int PlatformSyncFile(std::FILE* stream) {
    struct stat st;
    const int fd = fileno(stream);
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return fsync(fd) == 0 ? 0 : errno;
}

long long PlatformRegularFileSize(std::FILE* stream) {
    struct stat st;
    const int fd = fileno(stream);
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

long long PlatformTell(std::FILE* stream) { return static_cast<long long>(ftello(stream)); }

bool PlatformSeek(std::FILE* stream, long long offset) {
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

void PlatformCatchStopSignals(void (*handler)(int)) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction now = {}, before = {};
        if (sigaction(sig, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
        now.sa_handler = handler;
        sigemptyset(&now.sa_mask);
        sigaction(sig, &now, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

void PlatformRemoveFileInHandler(const char* path) { unlink(path); }

#endif  // !_WIN32
