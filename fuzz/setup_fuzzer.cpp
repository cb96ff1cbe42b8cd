// libFuzzer target of the set-up entry (see setup_fuzz_entry.h). A finding
// that no sanitizer reports (a changed guard byte, a result that is no
// CodecResult_t, a component that no longer codes a plain frame, a host
// object kept) is printed and ends the run with abort(), so that libFuzzer
// keeps the input. The share of set-ups that answered 0 is printed at every
// power of two of inputs and at the end.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "setup_fuzz_entry.h"

namespace {

struct Counts {
    unsigned long long inputs = 0, setUps = 0, accepted = 0, processed = 0;
};
Counts counts;

void PrintShare() {
    const Counts& c = counts;
    std::fprintf(stderr,
                 "setup-fuzz: %llu inputs, %llu set-ups, %llu answered 0 (%.1f%%); Process answered 0 on %llu "
                 "of them (%.1f%%)\n",
                 c.inputs, c.setUps, c.accepted, c.setUps == 0 ? 0.0 : 100.0 * double(c.accepted) / double(c.setUps),
                 c.processed, c.accepted == 0 ? 0.0 : 100.0 * double(c.processed) / double(c.accepted));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit(PrintShare);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static setup_fuzz::Runner runner;
    const setup_fuzz::Outcome out = runner.Run(data, size);
    ++counts.inputs;
    if (out.setUpRan) ++counts.setUps;
    if (out.setUpRan && out.setUp == 0) ++counts.accepted;
    if (out.processRan && out.process == 0) ++counts.processed;
    if ((counts.inputs & (counts.inputs - 1)) == 0 && counts.inputs >= 1024) PrintShare();
    if (!out.finding.empty()) {
        std::fprintf(stderr, "setup-fuzz finding (set-up %u, Process %u): %s\n", out.setUp, out.process,
                     out.finding.c_str());
        std::abort();
    }
    return 0;
}
