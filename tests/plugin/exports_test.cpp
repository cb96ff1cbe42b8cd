// The built plug-in exports exactly its six entry points.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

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
}  // namespace

TEST(PluginExports, DynamicSymbolTableHoldsExactlyTheSixEntryPoints) {
    const std::string path = ORVU_PLUGIN_PATH;
    if (!IsElfFile(path)) GTEST_SKIP() << "not an ELF shared object: " << path;
    const std::string command = "nm -D --defined-only '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) GTEST_SKIP() << "cannot run nm";
    std::string output;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
    const int status = pclose(pipe);
    if (status != 0 && output.empty()) GTEST_SKIP() << "nm is not available";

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
    const std::set<std::string> expected = {"PLG2Startup",         "PLG2Shutdown",
                                            "PLG2RegisterPlugin",  "PLG2RegisterComponent",
                                            "PLG2GetClassFactory", "PLG2CanUnloadNow"};
    EXPECT_EQ(names, expected) << output;
}
