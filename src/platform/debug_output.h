// The platform's debugger output (one text at a time). Tests can install a
// hook that receives every text instead.
#pragma once

using DebugOutputHook = void (*)(const char* text);

void PlatformOutputDebugString(const char* text);

// Installs a hook (null restores the platform's own output); returns the
// previous hook.
DebugOutputHook SetDebugOutputHook(DebugOutputHook hook);
