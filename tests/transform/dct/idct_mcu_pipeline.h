// Test helper of the decode pipelines: the quantised coefficients of a
// baseline 4:2:2 stream (read with libjpeg) through an 8-bit full-size
// inverse transform twin, MCU by MCU as the engine runs it (SSE2 twin:
// bit-reversed coefficients and tables, four blocks a call; scalar twin:
// natural order, one block a call), each MCU's sample blocks (Y0, Y1, Cb,
// Cr) handed to a callback.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "transform/dct/dct_test_util.h"
#include "transform/dct/idct_8bit_full.h"

#if ORVU_TEST_HAVE_LIBJPEG
#include <cstdio>
#include <jpeglib.h>
#endif

namespace idct_pipeline {

// Natural-order quantised coefficients, four blocks per 16 x 8 MCU, MCUs
// in raster order; the stream's two quantisers (natural order).
struct Coefficients {
    u32 cols = 0, rows = 0;  // MCUs
    std::vector<i16> mcus;
    u16 qLuma[64] = {}, qChroma[64] = {};
};

#if ORVU_TEST_HAVE_LIBJPEG
// Empty (cols 0) unless the stream is 4:2:2 with Y sampled 2 x 1.
inline Coefficients ReadCoefficients(const std::vector<u8>& stream) {
    Coefficients c;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, stream.data(), static_cast<unsigned long>(stream.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.num_components != 3 || cinfo.comp_info[0].h_samp_factor != 2 || cinfo.comp_info[0].v_samp_factor != 1) {
        jpeg_destroy_decompress(&cinfo);
        return c;
    }
    jvirt_barray_ptr* coef = jpeg_read_coefficients(&cinfo);
    for (int n = 0; n < 64; ++n) {
        c.qLuma[n] = cinfo.comp_info[0].quant_table->quantval[n];
        c.qChroma[n] = cinfo.comp_info[1].quant_table->quantval[n];
    }
    c.cols = cinfo.image_width / 16;
    c.rows = cinfo.image_height / 8;
    for (u32 r = 0; r < c.rows; ++r) {
        auto rowOf = [&](int comp) {
            return (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), coef[comp], r, 1, FALSE);
        };
        JBLOCKARRAY y = rowOf(0), cb = rowOf(1), cr = rowOf(2);
        for (u32 m = 0; m < c.cols; ++m) {
            const JCOEF* blocks[4] = {y[0][2 * m], y[0][2 * m + 1], cb[0][m], cr[0][m]};
            for (const JCOEF* b : blocks)
                for (int n = 0; n < 64; ++n) c.mcus.push_back(static_cast<i16>(b[n]));
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return c;
}
#endif

// Runs every MCU through the twin (simd: the SSE2 class) and calls
// format(mcu samples, MCU row, MCU column).
template <class Format>
void DecodeMcus(bool simd, const Coefficients& c, Format&& format) {
    static const u8 kIds[5] = {1, 1, 2, 3, 0};
    std::unique_ptr<CInverseDCT> idct;
    if (simd) idct = std::make_unique<COptIDCT_8Bit_FullRes_IEEE>();
    else idct = std::make_unique<CBaseIDCT_8Bit_FullRes_IEEE>();
    DCTInfo_t d;
    d.fieldOrder = 1;
    d.resolution = 1;
    d.singleField = 1;
    d.blocksPerMcu = 4;
    d.clampCoefficients = 1;
    d.quantByComponent = 1;
    const std::vector<u16> lumaRev = dcttest::ToBitReversed(c.qLuma), chromaRev = dcttest::ToBitReversed(c.qChroma);
    if (simd) {
        d.quantTable[0] = lumaRev.data();
        d.quantTable[1] = chromaRev.data();
    }
    idct->SetParameters(d);
    alignas(16) u16 mcu[512];
    InverseDCTCall_t call;
    for (u32 r = 0; r < c.rows; ++r)
        for (u32 m = 0; m < c.cols; ++m) {
            const i16* blocks = c.mcus.data() + (std::size_t(r) * c.cols + m) * 256;
            if (simd) {
                const std::vector<i16> rev = dcttest::ToBitReversed(blocks, 4);
                EXPECT_EQ(idct->Transform(rev.data(), mcu, 4, kIds, &call), 0);
            } else {
                for (int b = 0; b < 4; ++b) {
                    d.quantTable[0] = d.quantTable[1] = b < 2 ? c.qLuma : c.qChroma;
                    idct->SetParameters(d);
                    EXPECT_EQ(idct->Transform(blocks + 64 * b, mcu + 64 * b, 1, kIds, &call), 0);
                }
            }
            format(mcu, r, m);
        }
}

}  // namespace idct_pipeline
