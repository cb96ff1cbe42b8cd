// libFuzzer target of the set-up entry (see setup_fuzz_entry.h). A finding
// that no sanitizer reports (a changed guard byte, a result that is no
// CodecResult_t, a component that no longer codes a plain frame, a host
// object kept) is printed and ends the run with abort(), so that libFuzzer
// keeps the input. The share of set-ups that answered 0 (all of A, B and C,
// and B's alone) is printed at every power of two of inputs and at the end,
// with the inputs that ran a sequence (a set-up A before B) and those whose
// B lacked an attribute.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "setup_fuzz_entry.h"

namespace {

struct Counts {
    unsigned long long inputs = 0, sequences = 0, omissions = 0;
    unsigned long long allSetUps = 0, allAccepted = 0;  // A, B and C
    unsigned long long setUps = 0, accepted = 0, processed = 0;  // B
};
Counts counts;

void PrintShare() {
    const Counts& c = counts;
    auto share = [](unsigned long long part, unsigned long long whole) {
        return whole == 0 ? 0.0 : 100.0 * double(part) / double(whole);
    };
    std::fprintf(stderr,
                 "setup-fuzz: %llu inputs (%llu with a set-up before the changed one, %llu with an attribute "
                 "omitted); %llu set-ups, %llu answered 0 (%.1f%%); changed set-ups %llu, %llu answered 0 (%.1f%%); "
                 "Process answered 0 on %llu of them (%.1f%%)\n",
                 c.inputs, c.sequences, c.omissions, c.allSetUps, c.allAccepted, share(c.allAccepted, c.allSetUps),
                 c.setUps, c.accepted, share(c.accepted, c.setUps), c.processed, share(c.processed, c.accepted));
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
    if (out.sequence) ++counts.sequences;
    if (out.omitted) ++counts.omissions;
    counts.allSetUps += out.setUps;
    counts.allAccepted += out.accepted;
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
