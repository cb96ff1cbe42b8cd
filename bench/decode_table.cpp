// orvu-decode-table: the whole decode table (decode_table.h) through the
// built plug-in on the stand-in host: every offered compressed format x 20
// host layouts x 11 field orders x 3 sizes x 3 raster geometries, each set up
// on a fresh component, every accepted one decoded and compared with the
// 8-bit YCbCr decode converted to its layout.
//
//   build/orvu-decode-table            the counts and every failing combination, grouped
//   build/orvu-decode-table --list     also one line per combination (diff two runs)
//   build/orvu-decode-table --id 82    only the records of these ids (repeatable)
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "decode_table.h"
#include "plugin_loader.h"
#include "stand_in_host.h"

#ifndef ORVU_PLUGIN_FILE
// Used only when the build does not define the name itself, so a build can point the tool at
// another plug-in file.
#define ORVU_PLUGIN_FILE "CMOrvuJPEGCodec.plg"
#endif

namespace {

using namespace decode_table;

constexpr GUID kCodecClass = MakeGuid("98E874E8-EA40-42A1-90CF-7304D141B5FF");

// Returns 2, so main can pass it straight on as an exit status distinct from 1, which stands for
// failures.
int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--list] [--id N]...\n"
                 "Sets up every decode combination of the offered formats (20 host layouts, 11 field\n"
                 "orders, 3 sizes, 3 raster geometries) on a fresh component, decodes each format's\n"
                 "valid frame where the set-up answers 0, and compares the picture with the 8-bit\n"
                 "YCbCr decode converted to the layout. Prints the counts and every failing\n"
                 "combination, grouped; --list also prints one line per combination\n"
                 "(\"id/standard layout order N size N geometry N -> answer\"); --id N takes only\n"
                 "the records of id N (repeatable). Exit status 1 when a combination fails.\n",
                 program);
    return 2;
}

// What a failing combination is, for grouping: the outcome and, for a
// failing Process, its code.
std::string Kind(const Result& r) {
    // The code is part of the text, and the text is the grouping key, so Process failures with
    // different codes land in separate groups.
    if (r.outcome == Outcome::ProcessFailed) return "set-up 0, Process " + std::to_string(r.process);
    if (r.outcome == Outcome::Differs) {
        // Tested before the extra rows: a picture with both kinds of row mismatch is grouped here
        // and counted once.
        if (r.rowsUntouched != 0) return "differs: rows the 8-bit decode writes left untouched";
        if (r.rowsExtra != 0) return "differs: rows written that the 8-bit decode leaves untouched";
        return "differs: samples beyond rounding";
    }
    return OutcomeName(r.outcome);
}

}  // namespace

int main(int argc, char** argv) {
    bool list = false;
    std::set<u32> ids;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An --id with no value after it matches neither branch and ends in the usage text, like
        // an unknown option.
        if (a == "--list")
            list = true;
        else if (a == "--id" && i + 1 < argc)
            ids.insert(u32(std::strtoul(argv[++i], nullptr, 10)));
        else
            return Usage(argv[0]);
    }
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    {
        // Declaration order matters: host, then module, then factory. Destruction runs in reverse,
        // so an early return still drops the factory before the module and the host.
        standin::StandInHost host;
        host.SetLogging(false);
        standin::PluginModule plugin;
        if (!plugin.Load(standin::PluginPathNextToProgram(argv[0], ORVU_PLUGIN_FILE))) {
            std::fprintf(stderr, "orvu-decode-table: %s\n", plugin.Error().c_str());
            return 1;
        }
        Ref<ITLKClassFactory> factory;
        // The tests run left to right: no factory is requested unless Startup succeeds, and the
        // last one catches a success code that came with a null pointer.
        if (plugin.Startup(host.Host()) != TLK_OK ||
            plugin.GetClassFactory(host.Host(), &kCodecClass, &IID_ITLKClassFactory, factory.OutVoid()) != TLK_OK ||
            !factory) {
            std::fprintf(stderr, "orvu-decode-table: the plug-in does not start or makes no codec class factory\n");
            return 1;
        }
        {
            // The inner block ends the runner, and with it the formats it holds, before the
            // factory is reset and the plug-in shut down.
            Runner runner(host, factory.Get());
            u64 combinations = 0, accepted = 0, decoded = 0, agreeing = 0, rounding = 0;
            // kind -> (layout, order, size, geometry) -> records
            std::map<std::string, std::map<std::tuple<u32, u32, u32, u32>, std::vector<std::string>>> failing;
            std::map<std::string, u64> failingCounts;
            const std::vector<u32> layouts = AllLayouts();
            for (u32 i = 0; i < runner.Records().size(); ++i) {
                const Record& rec = runner.Records()[i];
                // An empty set means no filter. Skipping leaves i as the index into Records(),
                // which CombinationsOf stores in each combination.
                if (!ids.empty() && ids.count(rec.vcId) == 0) continue;
                for (const Combination& c : CombinationsOf(i, layouts)) {
                    // Run keeps 8-bit reference pictures only for the current record, order, size
                    // and geometry. With layouts innermost, all 20 share at most four references
                    // (colour spaces 4 and 8, component orders 1 and 2); another loop order would
                    // decode them again.
                    const Result r = runner.Run(c);
                    ++combinations;
                    if (r.setUp == 0) ++accepted;
                    // Also counts pictures that differ or have no reference, so this can exceed
                    // agreeing plus rounding.
                    if (r.setUp == 0 && r.process == 0 && r.outcome != Outcome::GuardsBroken) ++decoded;
                    if (r.outcome == Outcome::Agrees) ++agreeing;
                    if (r.outcome == Outcome::WithinRounding) ++rounding;
                    if (list) std::printf("%s -> %s\n", runner.Label(c).c_str(), r.Describe().c_str());
                    if (Failing(r.outcome)) {
                        const std::string kind = Kind(r);
                        // The record is kept out of the key, so all records failing at the same
                        // layout, order, size and geometry share one output line.
                        failing[kind][{c.layout, c.fieldOrder, c.size, c.geometry}].push_back(Runner::Label(rec));
                        ++failingCounts[kind];
                    }
                }
            }
            // Failing is found by subtraction, since an accepted combination either agrees, is
            // within rounding or fails: 100 accepted, 90 agreeing and 6 within rounding give 4.
            std::printf("combinations %" PRIu64 "\nanswered 0 %" PRIu64 "\ndecoded %" PRIu64 "\nagreeing %" PRIu64
                        "\nwithin rounding %" PRIu64 "\nfailing %" PRIu64 "\n",
                        combinations, accepted, decoded, agreeing, rounding, accepted - agreeing - rounding);
            for (const auto& [kind, groups] : failing) {
                std::printf("\n%s: %" PRIu64 " combinations\n", kind.c_str(), failingCounts[kind]);
                // Lines with the same records and layout, merged over sizes and geometries.
                for (const auto& [key, records] : groups) {
                    const auto& [layout, order, size, geometry] = key;
                    std::string text;
                    for (const std::string& r : records) text += " " + r;
                    std::printf("  %-17s order %4u size %u geometry %u (%zu):%s\n", kLayouts[layout].name, order, size,
                                geometry, records.size(), text.c_str());
                }
            }
            // Refused set-ups and pictures within rounding never enter this map, so they leave the
            // status at 0.
            if (!failing.empty()) status = 1;
        }
        factory.Reset();
        plugin.Shutdown();
        // Checked only after the runner, factory and plug-in have let go, so what remains is a
        // leak; it fails the run even when every picture agrees.
        if (host.LiveObjects() != 0) {
            std::fprintf(stderr, "orvu-decode-table: host objects left: %s\n", host.DescribeLiveObjects().c_str());
            status = 1;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The time varies between runs, so it goes to stderr and keeps stdout comparable with diff.
    std::fprintf(stderr, "orvu-decode-table: %.1f s\n", seconds);
    return status;
}
