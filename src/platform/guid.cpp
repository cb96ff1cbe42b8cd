#include "platform/guid.h"

// GUID construction is compile-time only; nothing here yet.
