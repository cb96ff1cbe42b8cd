// CTransmogrifier: the base of the raster transmogrifiers, which map a host
// frame onto the codec's coded raster before an encode and back after a
// decode. The codec drives its one transmogrifier through these four virtual
// operations, in this slot order.
#pragma once

#include "platform/host_types.h"
#include "platform/interfaces.h"

class CTransmogrifier {
public:
    virtual ~CTransmogrifier() = default;  // 0
    // Describes on `intermediate` the coded raster the codec reads (encode)
    // or writes (decode); 0, 39 when not set up, else a failure.
    virtual u32 TransformIn(IBuffer* host, IBuffer* intermediate) = 0;  // 1
    // After a decode: the coded raster into the host frame; 0, 39, 41, ...
    virtual u32 TransformOut(IBuffer* intermediate, IBuffer* host) = 0;  // 2
    // Once per format pair whose engine configuration succeeded; 0 when the
    // transmogrifier is set up for the pair.
    virtual u32 SetDataFormats(IDataFormat* compressed, IDataFormat* uncompressed,
                               CodecOperation_t operation) = 0;  // 3
};
