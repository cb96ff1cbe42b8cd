// libFuzzer target of the decode entry (see decode_fuzz_entry.h): an input
// on which the two scan paths disagree is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "decode_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string disagreement;
    if (decode_fuzz::DecodeOne(data, size, &disagreement) && !disagreement.empty()) {
        std::fprintf(stderr, "the scan paths disagree: %s\n", disagreement.c_str());
        std::abort();
    }
    return 0;
}
