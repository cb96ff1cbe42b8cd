// CDCTInputFormatter: the base of the input formatters (host pixels into the
// sample blocks of the forward transform).
#pragma once

#include "platform/types.h"
#include "transform/dct_input_call.h"
#include "transform/formatter.h"
#include "transform/formatter_info.h"
#include "transform/library_result.h"

class CDCTInputFormatter : public Formatter {
public:
    CDCTInputFormatter() = default;
    ~CDCTInputFormatter() override = default;

    // Slot 1. Fills the blocks of mcuCount MCUs from the strip at `src`
    // (level-shifted signed samples). Concrete classes answer -1 while not
    // ready and -2 for a null src or dst first. `reserved` is always 0.
    virtual LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                         DCTInputCall_t* call);
    // Slot 2. Packed host lines firstLine .. endLine - 1 into planar lines.
    virtual LibraryResult_t ConvertToPlanar(const void* src, void* planes, u32 firstLine,
                                            u32 endLine, DCTInputCall_t* call);

    // Formatter::SetParameters, then ready. Returns 0.
    LibraryResult_t SetParameters(const FormatterInfo_t& info);

    u32 ready = 0;
};
