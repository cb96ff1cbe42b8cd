// The running program's own file, as the system knows it: found through
// PATH, a symbolic link or another folder alike (links resolved where the
// system keeps them).
#pragma once

#include <string>

// Empty when the system cannot tell.
std::string PlatformProgramPath();
