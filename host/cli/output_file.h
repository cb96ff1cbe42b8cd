// Where a coding command writes its frames, without destroying what the user
// points at:
//  - "-" is standard output;
//  - a device or a named pipe (/dev/null, a FIFO) is written directly;
//  - a regular file (or a new one) is written as a part file beside it and
//    renamed onto it once complete, keeping the mode, and where this process
//    may the owner and group, of the file it replaces (a hard link to the old
//    file keeps the old file); a symbolic link is written through (the link
//    stays), a loop of links is refused. The part
//    file is made only under a name that nothing holds (a file or link of
//    that name is left alone and another name taken): OUT.part, OUT.part1,
//    ..., or a short hidden name in the same folder when OUT is too long for
//    the suffix. A write, flush or close that fails removes it, and the old
//    file stays as it was;
//  - the input file itself (by any path or link, standard input's file or
//    pipe included, also as standard output), a directory and a file this
//    user may not write are refused.
// The part file is removed when the program is stopped by a signal (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT); a file-size limit makes a write fail instead of
// stopping the program.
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
    // One frame, written at once (a failure belongs to this frame); standard
    // output, a device or a pipe gets it flushed. False when it was not all
    // written: Error() says why.
    bool Write(const void* data, size_t size);
    // Flushes, syncs a regular file to disk and closes; a part file is then
    // renamed onto its target. False when any of it failed (Error() says
    // why): a part file is removed and the target left as it was.
    bool Commit();
    // A part file is removed (the target stays as it was); a device, pipe or
    // standard output keeps what was written.
    void Abandon();

    // The system's words for the last failure ("No space left on device").
    const std::string& Error() const { return error_; }
    // What became of the target after Abandon or a failed Commit, for a
    // message: "the file is left as it was", "no file was made"; "" for a
    // device, pipe or standard output (what was written stays written).
    const char* Outcome() const;

private:
    bool Fail(int error);

    std::FILE* file_ = nullptr;
    bool direct_ = false;     // standard output, a device or a pipe
    std::string target_;      // the file the part file replaces
    bool existed_ = false;    // target_ was there before
    std::string partial_;
    std::string error_;
};

// "" when `path` ("-" for standard input) can be read as a file of frames;
// else why not (missing, a directory).
std::string InputProblem(const std::string& path);
// The size of a regular input file; 0 when it is not one (standard input, a pipe).
unsigned long long InputSize(const std::string& path);
