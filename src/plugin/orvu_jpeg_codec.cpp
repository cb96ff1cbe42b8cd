// The implementor creator.
#include "plugin/codec_interface.h"
#include "plugin/module.h"

// The implementor drives the JPEG engine; until the engine is part of the
// library no implementor can be created.
IOrvuCodecInterface* CreateOrvuJPEGCodec() {
    if (LibraryReady == 0) return nullptr;
    return nullptr;
}
