// Standard streams of a command-line program: binary mode for frames read
// from standard input or written to standard output, and whether a stream is
// a terminal (progress lines are written only to one).
#pragma once

#include <cstdio>

void PlatformSetBinaryMode(std::FILE* stream);
bool PlatformIsTerminal(std::FILE* stream);
