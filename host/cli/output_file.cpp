#include "output_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/console.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// The part file being written, for the signal handler.
char g_partPath[4096];
volatile std::sig_atomic_t g_partArmed = 0;

extern "C" void RemovePartAndStop(int sig) {
    if (g_partArmed != 0) PlatformRemoveFileInHandler(g_partPath);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void CatchSignals() {
    static bool caught = false;
    if (!caught) PlatformCatchStopSignals(&RemovePartAndStop);
    caught = true;
}

void ArmPart(const std::string& path) {
    if (path.size() >= sizeof g_partPath) return;
    g_partArmed = 0;
    std::memcpy(g_partPath, path.c_str(), path.size() + 1);
    g_partArmed = 1;
}

void DisarmPart() { g_partArmed = 0; }

// The longest name a folder takes on the file systems met.
constexpr size_t kNameMax = 255;

// The file a chain of symbolic links ends at (the path itself when it is no
// link); the last link's target when the chain ends at nothing.
fs::path ThroughLinks(fs::path p) {
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(p, ec); ++hops) {
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p;
}

}  // namespace

std::string InputProblem(const std::string& path) {
    if (path == "-") return "";
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    // A loop of links, a folder this user may not search: the system's words.
    if (ec && st.type() != fs::file_type::not_found) return ec.message();
    if (!fs::exists(st)) return "no such file";
    if (fs::is_directory(st)) return "is a directory, not a file of frames";
    return "";
}

unsigned long long InputSize(const std::string& path) {
    if (path == "-") return 0;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return 0;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : static_cast<unsigned long long>(size);
}

bool OutputFile::Open(const std::string& path, const std::string& input, std::string* why) {
    Abandon();
    error_.clear();
    CatchSignals();
    // The input, however it was given (a name, a link, "-" for a redirected
    // file or a pipe), against the output, however it is named ("-",
    // /dev/stdin, /proc/self/fd/N).
    const PlatformFileKey inputKey = input.empty()  ? PlatformFileKey{}
                                     : input == "-" ? PlatformKeyOfDescriptor(0)
                                                    : PlatformKeyOfPath(input.c_str());
    const std::string isInput =
        "is the input file" + (input == "-" ? std::string(" (standard input)") : " " + input) +
        ": give another name for the output";
    if (path == "-") {
        if (PlatformSameFile(inputKey, PlatformKeyOfDescriptor(1))) {
            *why = "standard output " + isInput;
            return false;
        }
        file_ = stdout;
        direct_ = true;
        PlatformSetBinaryMode(stdout);
        return true;
    }
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec && st.type() != fs::file_type::not_found) {
        // A loop of links (refused as cp refuses it, not replaced by a
        // file), a folder this user may not search.
        *why = "cannot write: " + ec.message();
        return false;
    }
    if (fs::exists(st)) {
        if (fs::is_directory(st)) {
            *why = "is a directory: give a file name for the output";
            return false;
        }
        if (PlatformSameFile(inputKey, PlatformKeyOfPath(path.c_str()))) {
            *why = isInput;
            return false;
        }
        if (!fs::is_regular_file(st)) {
            // A device, a named pipe or a socket: written as it is.
            file_ = std::fopen(path.c_str(), "wb");
            if (file_ == nullptr) {
                *why = "cannot open for writing: " + std::string(std::strerror(errno));
                return false;
            }
            direct_ = true;
            return true;
        }
    }
    direct_ = false;
    target_ = ThroughLinks(path).string();
    const int mode = PlatformFileMode(target_.c_str());
    existed_ = mode >= 0;
    if (mode >= 0 && !PlatformMayWrite(target_.c_str())) {
        *why = errno == EACCES || errno == EPERM ? std::string("permission denied: this user may not write it")
                                                 : "cannot write: " + std::string(std::strerror(errno));
        return false;
    }
    // OUT.part, else OUT.part1, OUT.part2, ...; a short hidden name when OUT
    // leaves no room for the suffix.
    const fs::path folder = fs::path(target_).parent_path();
    const std::string name = fs::path(target_).filename().string();
    bool shortName = false;
    for (int n = 0; n < 10000; ++n) {
        const std::string suffix = ".part" + (n > 0 ? std::to_string(n) : std::string());
        if (name.size() + suffix.size() > kNameMax) shortName = true;
        partial_ = (folder / ((shortName ? std::string(".orvu-host") : name) + suffix)).string();
        file_ = PlatformCreateNewFile(partial_.c_str(), mode);
        if (file_ != nullptr) {
            ArmPart(partial_);
            if (existed_) PlatformTakeOwner(file_, target_.c_str());
            return true;
        }
        if (errno == ENAMETOOLONG && !shortName) {
            shortName = true;
            n = -1;
            continue;
        }
        if (errno != EEXIST) break;
    }
    *why = "cannot create " + partial_ + ": " + std::string(std::strerror(errno));
    return false;
}

const char* OutputFile::Outcome() const {
    return direct_ ? "" : existed_ ? "the file is left as it was" : "no file was made";
}

bool OutputFile::Fail(int error) {
    if (error_.empty()) error_ = std::strerror(error != 0 ? error : EIO);
    return false;
}

bool OutputFile::Write(const void* data, size_t size) {
    if (file_ == nullptr || !error_.empty()) return Fail(EBADF);
    errno = 0;
    if (std::fwrite(data, 1, size, file_) != size) return Fail(errno);
    if (direct_ && std::fflush(file_) != 0) return Fail(errno);
    return true;
}

bool OutputFile::Commit() {
    if (file_ == nullptr) return Fail(EBADF);
    int e = error_.empty() ? 0 : EIO;
    errno = 0;
    if (e == 0 && (std::fflush(file_) != 0 || std::ferror(file_) != 0)) e = errno != 0 ? errno : EIO;
    if (e == 0) e = PlatformSyncFile(file_);
    if (file_ == stdout) {
        file_ = nullptr;
        return e == 0 || Fail(e);
    }
    errno = 0;
    if (std::fclose(file_) != 0 && e == 0) e = errno != 0 ? errno : EIO;
    file_ = nullptr;
    if (direct_) return e == 0 || Fail(e);
    if (e == 0) {
        std::error_code ec;
        fs::rename(partial_, target_, ec);
        if (ec) error_ = "cannot rename " + partial_ + " onto it: " + ec.message();
    } else {
        Fail(e);
    }
    if (!error_.empty()) std::remove(partial_.c_str());
    DisarmPart();
    return error_.empty();
}

void OutputFile::Abandon() {
    if (file_ != nullptr && file_ != stdout) {
        std::fclose(file_);
        if (!direct_) std::remove(partial_.c_str());
    } else if (file_ == stdout) {
        std::fflush(stdout);
    }
    if (!direct_) DisarmPart();
    file_ = nullptr;
}
