// CTransformFactory: creates the block transforms, formatters and resamplers
// of the transform library, choosing the scalar (CBase) or the SSE2 (COpt)
// twin once by the processor check.
//
// Every Create returns a new object that the caller owns and deletes through
// its virtual destructor, or null when the combination is not served. A class
// is served when the selection tables name it and its family has entered it
// in the creator table (transform_factory.cpp); the Select operations give
// the table's answer as a class name, whether or not the class is entered.
#pragma once

#include "platform/types.h"

class CForwardDCT;
class CInverseDCT;
class CDCTInputFormatter;
class CDCTOutputFormatter;
class CResampler;

class CTransformFactory {
public:
    // Runs the processor check: useBase = 0 when it passes and SSE2 is
    // present as well (the SSE2 twins need it), else 1.
    // rgbDctMode non-zero selects the RGB-coded (DCTRGB) formatter families;
    // it does not change after construction.
    explicit CTransformFactory(u32 rgbDctMode = 0);

    CForwardDCT* CreateForwardDCT8() const;
    CInverseDCT* CreateInverseDCT8(i32 resolutionMode) const;
    CForwardDCT* CreateForwardDCT10() const;
    CInverseDCT* CreateInverseDCT10(i32 resolutionMode) const;
    CDCTInputFormatter* CreateInputFormatter(u32 componentType, u32 colorSpace) const;
    CDCTOutputFormatter* CreateOutputFormatter(u32 componentType, i32 resolutionMode, u32 tenBitIn,
                                               u32 colorSpace) const;
    CResampler* CreateResampler(i32 quality) const;

    // Stores the value in useBase; later creations follow it. Returns 0.
    i32 SetUseBase(u32 value);

    u32 UseBase() const { return useBase; }
    u32 RgbDctMode() const { return rgbDctMode; }

    // The class each Create would construct, by name, or null when no table
    // serves the combination.
    const char* SelectForwardDCT8() const;
    const char* SelectInverseDCT8(i32 resolutionMode) const;
    const char* SelectForwardDCT10() const;
    const char* SelectInverseDCT10(i32 resolutionMode) const;
    const char* SelectInputFormatter(u32 componentType, u32 colorSpace) const;
    const char* SelectOutputFormatter(u32 componentType, i32 resolutionMode, u32 tenBitIn,
                                      u32 colorSpace) const;
    const char* SelectResampler(i32 quality) const;

    // Whether a family has entered the named class in the creator table.
    static bool IsClassAvailable(const char* className);

private:
    u32 useBase;
    u32 rgbDctMode;
};
