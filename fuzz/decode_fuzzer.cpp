// libFuzzer target of the decode entry (see decode_fuzz_entry.h).
#include <cstddef>
#include <cstdint>

#include "decode_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    decode_fuzz::DecodeOne(data, size, false);
    return 0;
}
