// The forward transform of a 4:2:2 picture's MCUs into natural-order
// quantised coefficients, and (where libjpeg is linked) those coefficients
// as a baseline 4:2:2 stream written with jpeg_write_coefficients and a
// stream decoded into YCbCr bytes: the encode-side oracle of the pixel
// formatters.
#pragma once

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "transform/dct/dct_tables.h"
#include "transform/dct/fdct_8bit.h"

#if ORVU_TEST_HAVE_LIBJPEG
#include <cstdio>
#include <jpeglib.h>
#endif

namespace dcttest {

// `format`(row, column, mcu) fills one MCU of 16x8 level-shifted samples
// (Y0, Y1, Cb, Cr); the SSE2 or the scalar transform then quantises it.
// Returns 256 natural-order coefficients per MCU, MCUs in raster order.
template <class FormatMcu>
std::vector<i16> ForwardMcus(bool simd, u32 cols, u32 rows, const u16* qLuma, const u16* qChroma,
                             FormatMcu&& format) {
    static const u8 kIds[5] = {1, 1, 2, 3, 0};
    std::unique_ptr<CForwardDCT> fdct;
    if (simd) fdct = std::make_unique<COptFDCT_8Bit_FullRes_IEEE>();
    else fdct = std::make_unique<CBaseFDCT_8Bit_FullRes_IEEE>();
    DCTInfo_t d;
    d.flagA = 2;
    d.singleField = 1;
    d.blocksPerMcu = 4;
    d.clampCoefficients = 1;
    fdct->SetParameters(d);
    alignas(16) float lumaF[64], chromaF[64];
    for (int k = 0; k < 64; ++k) {
        lumaF[k] = qLuma[kZigzagToNatural[k]];
        chromaF[k] = qChroma[kZigzagToNatural[k]];
    }
    const float* tables[2] = {lumaF, chromaF};
    std::vector<i16> out;
    alignas(16) i16 mcu[512];
    for (u32 r = 0; r < rows; ++r)
        for (u32 c = 0; c < cols; ++c) {
            format(r, c, mcu);
            EXPECT_EQ(fdct->Transform(mcu, mcu, 1, kIds, tables), 0);
            for (int b = 0; b < 4; ++b) {
                i16 natural[64];
                for (int k = 0; k < 64; ++k) {
                    i16 v = mcu[64 * b + k];
                    if (!simd) v = i16(std::nearbyint(float(v) / tables[b < 2 ? 0 : 1][k]));
                    natural[kZigzagToNatural[k]] = v;
                }
                out.insert(out.end(), natural, natural + 64);
            }
        }
    return out;
}

#if ORVU_TEST_HAVE_LIBJPEG

// A baseline 4:2:2 stream of w x h pixels holding `coef` (ForwardMcus's
// order) with the two quantisers (natural order).
inline std::vector<u8> BaselineStream422(u32 w, u32 h, const std::vector<i16>& coef, const u16* qLuma,
                                         const u16* qChroma) {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, JCS_YCbCr);
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = 1;
    for (int c = 1; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    unsigned int lq[64], cq[64];
    for (int n = 0; n < 64; ++n) {
        lq[n] = qLuma[n];
        cq[n] = qChroma[n];
    }
    jpeg_add_quant_table(&cinfo, 0, lq, 100, TRUE);
    jpeg_add_quant_table(&cinfo, 1, cq, 100, TRUE);
    cinfo.comp_info[0].quant_tbl_no = 0;
    cinfo.comp_info[1].quant_tbl_no = cinfo.comp_info[2].quant_tbl_no = 1;
    jvirt_barray_ptr arrays[3];
    const JDIMENSION widths[3] = {w / 8, w / 16, w / 16};
    for (int c = 0; c < 3; ++c)
        arrays[c] = (*cinfo.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, TRUE,
                                                       widths[c], h / 8, 1);
    cinfo.raw_data_in = FALSE;
    jpeg_write_coefficients(&cinfo, arrays);
    for (u32 r = 0; r < h / 8; ++r) {
        JBLOCKARRAY rows[3];
        for (int c = 0; c < 3; ++c)
            rows[c] = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c], r, 1, TRUE);
        for (u32 m = 0; m < w / 16; ++m) {
            const i16* blocks = coef.data() + (std::size_t(r) * (w / 16) + m) * 256;
            JCOEF* dst[4] = {rows[0][0][2 * m], rows[0][0][2 * m + 1], rows[1][0][m], rows[2][0][m]};
            for (int b = 0; b < 4; ++b)
                for (int n = 0; n < 64; ++n) dst[b][n] = blocks[64 * b + n];
        }
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<u8> stream(data, data + size);
    std::free(data);
    return stream;
}

// The decoded YCbCr bytes of a stream (islow, no fancy upsampling), three
// per pixel.
inline std::vector<u8> DecodeYcc(const unsigned char* data, unsigned long size, u32 w, u32 h) {
    std::vector<u8> ref(std::size_t(w) * h * 3);
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_YCbCr;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = ref.data() + std::size_t(cinfo.output_scanline) * w * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return ref;
}

#endif

}  // namespace dcttest
