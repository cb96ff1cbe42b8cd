#include "output_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/console.h"

namespace fs = std::filesystem;

namespace {

// The part file being written, for the signal handler.
char g_partPath[4096];
volatile std::sig_atomic_t g_partArmed = 0;

extern "C" void RemovePartAndStop(int sig) {
    if (g_partArmed != 0) std::remove(g_partPath);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void ArmPart(const std::string& path) {
    if (path.size() >= sizeof g_partPath) return;
    std::memcpy(g_partPath, path.c_str(), path.size() + 1);
    g_partArmed = 1;
    // A SIGINT ignored from the start (a background job of a script) stays ignored.
    if (std::signal(SIGINT, &RemovePartAndStop) == SIG_IGN) std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, &RemovePartAndStop);
}

void DisarmPart() { g_partArmed = 0; }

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
    if (path == "-") {
        file_ = stdout;
        direct_ = true;
        PlatformSetBinaryMode(stdout);
        return true;
    }
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (fs::exists(st)) {
        if (fs::is_directory(st)) {
            *why = "is a directory: give a file name for the output";
            return false;
        }
        if (!input.empty() && input != "-" && fs::equivalent(input, path, ec)) {
            *why = "is the input file " + input + ": give another name for the output";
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
    target_ = ThroughLinks(path).string();
    keepMode_ = fs::is_regular_file(target_, ec);
    partial_ = target_ + ".part";
    for (int n = 1; fs::exists(fs::symlink_status(partial_, ec)); ++n)
        partial_ = target_ + ".part" + std::to_string(n);
    file_ = std::fopen(partial_.c_str(), "wb");
    if (file_ == nullptr) {
        *why = "cannot create " + partial_ + ": " + std::string(std::strerror(errno));
        return false;
    }
    direct_ = false;
    ArmPart(partial_);
    return true;
}

bool OutputFile::Write(const void* data, size_t size) {
    if (file_ == nullptr || std::fwrite(data, 1, size, file_) != size) return false;
    return !direct_ || std::fflush(file_) == 0;
}

bool OutputFile::Commit() {
    if (file_ == nullptr) return false;
    if (file_ == stdout) {
        file_ = nullptr;
        return std::fflush(stdout) == 0;
    }
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    if (direct_) return ok;
    std::error_code ec;
    if (ok && keepMode_) {
        const fs::perms mode = fs::status(target_, ec).permissions();
        if (!ec) fs::permissions(partial_, mode, ec);
    }
    if (ok) fs::rename(partial_, target_, ec);
    if (!ok || ec) {
        std::remove(partial_.c_str());
        DisarmPart();
        return false;
    }
    DisarmPart();
    return true;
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
