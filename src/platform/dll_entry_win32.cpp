// The plug-in's load entry point on Windows. Static initialisation of the
// library's tables has run before it is called; it does nothing else and
// answers success.
#if defined(_WIN32)

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

#endif  // _WIN32
