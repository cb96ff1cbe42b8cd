// The built plug-in exports exactly its six entry points.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/types.h"

#ifndef ORVU_PLUGIN_PATH
#error "ORVU_PLUGIN_PATH must name the built plug-in"
#endif

namespace {
bool IsElfFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    file.read(magic, 4);
    return file.gcount() == 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' &&
           magic[3] == 'F';
}

const std::set<std::string> kSixEntryPoints = {"PLG2Startup",         "PLG2Shutdown",
                                               "PLG2RegisterPlugin",  "PLG2RegisterComponent",
                                               "PLG2GetClassFactory", "PLG2CanUnloadNow"};

std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
}

u32 Le(const std::vector<unsigned char>& b, size_t at, int bytes) {
    u32 v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | (at + i < b.size() ? b[at + i] : 0);
    return v;
}

bool IsPeFile(const std::vector<unsigned char>& b) {
    if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') return false;
    const u32 pe = Le(b, 0x3C, 4);
    return pe + 4 <= b.size() && std::memcmp(&b[pe], "PE\0\0", 4) == 0;
}

// Names of the export table of a 64-bit PE file; `ok` false when the file is
// not one or its table cannot be read.
std::set<std::string> PeExportNames(const std::vector<unsigned char>& b, bool* ok) {
    *ok = false;
    std::set<std::string> names;
    const u32 pe = Le(b, 0x3C, 4);
    const u32 sections = Le(b, pe + 6, 2);
    const u32 optionalSize = Le(b, pe + 20, 2);
    const u32 optional = pe + 24;
    if (Le(b, optional, 2) != 0x20B) return names;  // PE32+ only
    const u32 exportRva = Le(b, optional + 112, 4);  // data directory 0
    if (exportRva == 0) {
        *ok = true;
        return names;
    }
    const u32 table = optional + optionalSize;
    auto offsetOf = [&](u32 rva) -> size_t {
        for (u32 i = 0; i < sections; ++i) {
            const u32 s = table + 40 * i;
            const u32 virtualSize = Le(b, s + 8, 4), virtualAddress = Le(b, s + 12, 4);
            const u32 rawSize = Le(b, s + 16, 4), rawOffset = Le(b, s + 20, 4);
            const u32 size = virtualSize > rawSize ? virtualSize : rawSize;
            if (rva >= virtualAddress && rva < virtualAddress + size)
                return size_t(rva - virtualAddress) + rawOffset;
        }
        return b.size();
    };
    const size_t dir = offsetOf(exportRva);
    if (dir + 40 > b.size()) return names;
    const u32 count = Le(b, dir + 24, 4);
    const size_t nameTable = offsetOf(Le(b, dir + 32, 4));
    for (u32 i = 0; i < count; ++i) {
        size_t at = offsetOf(Le(b, nameTable + 4 * i, 4));
        std::string name;
        while (at < b.size() && b[at] != 0) name += char(b[at++]);
        if (at >= b.size()) return names;
        names.insert(name);
    }
    *ok = true;
    return names;
}
}  // namespace

TEST(PluginExports, DynamicSymbolTableHoldsExactlyTheSixEntryPoints) {
    const std::string path = ORVU_PLUGIN_PATH;
    const std::vector<unsigned char> file = ReadFile(path);
    if (IsPeFile(file)) {
        // The Windows DLL: its export table, read from the file.
        bool ok = false;
        const std::set<std::string> names = PeExportNames(file, &ok);
        ASSERT_TRUE(ok) << "unreadable export table in " << path;
        EXPECT_EQ(names, kSixEntryPoints);
        return;
    }
    // The Linux library: the check is not optional, so a missing or failing
    // nm fails the test rather than skipping it.
    ASSERT_TRUE(IsElfFile(path)) << "the built plug-in is neither an ELF nor a PE file: " << path;
    const std::string command = "nm -D --defined-only '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << "cannot run nm";
    std::string output;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
    const int status = pclose(pipe);
    ASSERT_EQ(status, 0) << "nm failed or is missing (" << command << "):\n" << output;

    std::set<std::string> names;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        if (name.empty()) name = type;  // a line without address
        names.insert(name);
    }
    EXPECT_EQ(names, kSixEntryPoints) << output;
}
