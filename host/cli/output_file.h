// Where a coding command writes its frames, without destroying what the user
// points at:
//  - "-" is standard output;
//  - a device or a named pipe (/dev/null, a FIFO) is written directly;
//  - a regular file (or a new one) is written as a part file beside it and
//    renamed onto it once complete, keeping the mode of the file it
//    replaces; a symbolic link is written through (the link stays);
//  - the input file itself (by any path or link) and a directory are refused.
// The part file is removed when the program is stopped by SIGINT or SIGTERM.
#pragma once

#include <cstdio>
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { Abandon(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // `input` is the command's input ("" when it has none, "-" for standard
    // input). False and *why when the output is refused or cannot be created.
    bool Open(const std::string& path, const std::string& input, std::string* why);
    // One frame; standard output, a device or a pipe gets it at once (the
    // program that reads it need not wait for the next).
    bool Write(const void* data, size_t size);
    // Flushes; a part file is renamed onto its target. False when a write failed.
    bool Commit();
    // A part file is removed (the target stays as it was); a device, pipe or
    // standard output keeps what was written.
    void Abandon();

private:
    std::FILE* file_ = nullptr;
    bool direct_ = false;     // standard output, a device or a pipe
    std::string target_;      // the file the part file replaces
    std::string partial_;
    bool keepMode_ = false;   // the target exists: its mode goes to the part file
};

// "" when `path` ("-" for standard input) can be read as a file of frames;
// else why not (missing, a directory).
std::string InputProblem(const std::string& path);
// The size of a regular input file; 0 when it is not one (standard input, a pipe).
unsigned long long InputSize(const std::string& path);
