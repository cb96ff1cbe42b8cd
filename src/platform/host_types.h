// Value types of the host's attribute vocabulary. Every enumeration is a
// distinct 32-bit type so that each has its own run-time type name; values
// are single bits that the codec's tables combine into masks.
#pragma once

#include "platform/types.h"

// An enumeration without enumerators can still hold any 32-bit value, because its underlying type
// is fixed. Being separate types, these also select separate overloads of GetTypedProperty and
// SetTypedProperty.
enum AudioChannelType_t : u32 {};
enum DF_SampleType_t : u32 {};
enum IDataFormatType_t : u32 {};
enum AudioCompressionType_t : u32 {};
enum AudioCompressionFamily_t : u32 {};
enum AudioChannelMode_t : u32 {};
enum MediaStreamType_t : u32 {};
enum BD_BufferStatus_t : u32 {};
// None is 0 and has no bit, so a mask test cannot find it; compare for equality instead.
enum DF_BitRateType_t : u32 { DF_BitRateType_None = 0 };
enum DF_Profile_t : u32 { DF_Profile_None = 0 };
enum DF_Level_t : u32 { DF_Level_None = 0 };

// Operations can be combined, such as encoding with metadata insertion: 1 | 4 = 5.
enum CodecOperation_t : u32 {
    CodecOperation_None = 0,
    CodecOperation_Encode = 1,
    CodecOperation_Decode = 2,
    CodecOperation_InsertMetadata = 4,
    CodecOperation_ExtractMetadata = 8,
};

enum DF_FrameLayout_t : u32 {
    DF_FrameLayout_FullFrame = 1,
    DF_FrameLayout_TwoFields = 2,
    DF_FrameLayout_SingleField = 4,
};

enum DF_BufferLineOrientation_t : u32 { DF_BufferLineOrientation_TopDown = 1 };
enum DF_ColorSiting_t : u32 { DF_ColorSiting_Standard = 32 };
enum DF_AspectRatio_t : u32 { DF_AspectRatio_Standard = 1 };
enum DF_ComponentRangeType_t : u32 { DF_ComponentRange_Standard = 1 };
enum DF_CompressionFactorLabelType_t : u32 { DF_CompressionFactorLabel_Ratio = 2 };
enum DF_CompressionFamilyEnum_t : u32 { DF_CompressionFamily_JPEG = 4 };
enum DF_CompressedFrameType_t : u32 { DF_CompressedFrameType_Intra = 2 };
enum DF_CompressionType_t : u32 { DF_CompressionType_JPEG = 2 };

enum DF_RasterGeometryType_t : u32 {
    DF_RasterGeometry_ActiveOnly = 1,
    DF_RasterGeometry_WithExtraLines = 2,
    DF_RasterGeometry_PassThrough = 4,
};

// Single bits 1 to 1024; the geometry of each is given by the raster table.
enum DF_BufferFieldOrder_t : u32 {};

enum DF_ComponentType_t : u32 {
    DF_ComponentType_UChar = 1,
    DF_ComponentType_TwoByte = 2,
    DF_ComponentType_UShort_10_6 = 4,
    DF_ComponentType_Short_2_14 = 8,
    DF_ComponentType_Short = 16,
    DF_ComponentType_Float = 32,
    DF_ComponentType_10Bit_2_8 = 64,
    DF_ComponentType_V210 = 1024,
};

// The bits are not contiguous (4, 16, 256 and 512 have no name), so do not walk the standards by
// shifting. The raster table stores 2 and 8 as plain numbers, and EncodeFieldOrderCode compares
// with 8, so these values must stay in step with that code.
enum DF_SignalStandard_t : u32 {
    DF_SignalStandard_525 = 2,
    DF_SignalStandard_625 = 8,
    DF_SignalStandard_1080i = 32,
    DF_SignalStandard_1080p = 64,
    DF_SignalStandard_720p = 128,
    DF_SignalStandard_Custom = 1024,
};

// DecodeFieldOrderCode tests its resolution for the number 1, so half and quarter both take its
// reduced column.
enum DF_Resolution_t : u32 {
    DF_Resolution_Full = 1,
    DF_Resolution_Half = 2,
    DF_Resolution_Quarter = 4,
};

enum DF_ChromaSubSampling_t : u32 {
    DF_ChromaSubSampling_422 = 1,
    DF_ChromaSubSampling_RGB = 4,
};

// Combining two enumerators with | gives a plain integer, for example 1 | 2 = 3, which needs a
// cast before it can be stored as this type again.
enum DF_ColorComponentOrder_t : u32 {
    DF_ColorComponentOrder_Y0CbY1Cr = 1,
    DF_ColorComponentOrder_CbY0CrY1 = 2,
    DF_ColorComponentOrder_ARGB = 4,
    DF_ColorComponentOrder_BGRA = 8,
    DF_ColorComponentOrder_RGB = 64,
    DF_ColorComponentOrder_BGR = 128,
};

// A bit has meaning just within its own enumeration: 4 is YCbCr601 here, ARGB as a component order
// and RGB as a chroma subsampling. Keep masks of different kinds apart.
enum DF_ColorSpace_t : u32 {
    DF_ColorSpace_Mono = 1,
    DF_ColorSpace_RGB = 2,
    DF_ColorSpace_YCbCr601 = 4,
    DF_ColorSpace_YCbCr709 = 8,
};
