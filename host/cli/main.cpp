// orvu-host: runs the plug-in in the stand-in host.
//
//   orvu-host [--plugin PATH] COMMAND
//
// Without --plugin the plug-in file is looked for next to this program.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plugin_loader.h"
#include "stand_in_host.h"

#ifndef ORVU_PLUGIN_FILE
#define ORVU_PLUGIN_FILE "CMOrvuJPEGCodec.plg"
#endif

namespace {

using standin::GuidText;
using standin::ToUtf8;

constexpr GUID kCodecClass = MakeGuid("98E874E8-EA40-42A1-90CF-7304D141B5FF");

// A failing step: its name and the code, reported once.
struct Failure {
    std::string step;
    TLKResult code;
};

int ExitCodeFor(TLKResult code) {
    int low = int(u32(code) & 0xFFu);
    return low != 0 ? low : 1;
}

int Report(const Failure& f) {
    std::fprintf(stderr, "orvu-host: %s failed: 0x%08X\n", f.step.c_str(), u32(f.code));
    return ExitCodeFor(f.code);
}

std::string Text(const std::optional<std::u16string>& t) {
    return t ? "\"" + ToUtf8(*t) + "\"" : std::string("(null)");
}
std::string Id(const std::optional<GUID>& g) { return g ? GuidText(*g) : std::string("(null)"); }

void PrintPluginDefinition(const standin::PluginDefinitionRecord& rec) {
    std::printf("plug-in definition\n");
    for (const auto& d : rec.describe) {
        std::printf("  file name:      %s\n", Text(d.fileName).c_str());
        std::printf("  company:        %s\n", Text(d.company).c_str());
        std::printf("  plug-in id:     %s\n", Id(d.pluginId).c_str());
        std::printf("  vendor id:      %s\n", Id(d.vendorId).c_str());
        std::printf("  values:         %u, %u, %u\n", d.value1, d.value2, d.value3);
    }
    for (const auto& n : rec.names) {
        std::printf("  plug-in name:   %s\n", Text(n.name).c_str());
        std::printf("  name ids:       %s, %s\n", Id(n.firstId).c_str(), Id(n.secondId).c_str());
        std::printf("  name value:     0x%08X\n", n.value);
    }
}

void PrintComponentDefinition(const standin::ComponentDefinitionRecord& rec) {
    std::printf("component definition\n");
    for (const auto& d : rec.describe) {
        std::printf("  name:            %s\n", Text(d.name).c_str());
        std::printf("  component class: %s\n", Id(d.componentClass).c_str());
        std::printf("  component type:  %s\n", Id(d.componentType).c_str());
        std::printf("  codec class:     %s\n", Id(d.codecClass).c_str());
        std::printf("  value:           %u\n", d.value);
    }
}

// Loads, starts, registers and creates one codec component, then unloads.
int CommandInfo(const std::string& pluginPath) {
    standin::PluginModule plugin;
    if (!plugin.Load(pluginPath)) {
        std::fprintf(stderr, "orvu-host: %s\n", plugin.Error().c_str());
        return 1;
    }
    std::printf("plug-in: %s\n", pluginPath.c_str());

    standin::StandInHost host;
    TLKResult r = plugin.Startup(host.Host());
    if (r < 0) return Report({"PLG2Startup", r});

    // Every failure after a successful start still shuts the plug-in down.
    auto fail = [&](const char* step, TLKResult code) {
        plugin.Shutdown();
        return Report({step, code});
    };

    {
        standin::Ref<ITLKUnknown> definition;
        r = plugin.RegisterPlugin(host.Host(), definition.Out());
        if (r < 0) return fail("PLG2RegisterPlugin", r);
        auto defs = host.PluginDefinitions();
        u32 id = standin::IdOf(definition.Get());
        for (const auto& d : defs)
            if (d.object == id) PrintPluginDefinition(d);
    }
    {
        standin::Ref<ITLKUnknown> definition;
        r = plugin.RegisterComponent(host.Host(), 0, definition.Out());
        if (r < 0) return fail("PLG2RegisterComponent", r);
        auto defs = host.ComponentDefinitions();
        u32 id = standin::IdOf(definition.Get());
        for (const auto& d : defs)
            if (d.object == id) PrintComponentDefinition(d);
    }
    {
        standin::Ref<ITLKClassFactory> factory;
        r = plugin.GetClassFactory(host.Host(), kCodecClass, IID_ITLKClassFactory,
                                   factory.OutVoid());
        if (r < 0) return fail("PLG2GetClassFactory", r);
        if (!factory) return fail("PLG2GetClassFactory", TLK_E_POINTER);
        standin::Ref<ICodec> codec;
        r = factory->CreateInstance(host.Host(), nullptr, IID_ICodec, codec.OutVoid());
        if (r < 0) return fail("CreateInstance", r);
        if (!codec) return fail("CreateInstance", TLK_E_POINTER);
        std::printf("codec component: created and released\n");
    }
    r = plugin.CanUnloadNow(host.Host());
    if (r != TLK_OK) return fail("PLG2CanUnloadNow", r);
    r = plugin.Shutdown();
    if (r != TLK_OK) return Report({"PLG2Shutdown", r});
    if (host.LiveObjects() != 0 || host.OutstandingReferences() != 0) {
        std::fprintf(stderr, "orvu-host: host objects still held after shutdown:\n%s",
                     host.DescribeLiveObjects().c_str());
        return Report({"release of host objects", TLK_E_FAIL});
    }
    std::printf("plug-in may unload; shut down\n");
    return 0;
}

struct Command {
    const char* name;
    const char* help;
    int (*run)(const std::string& pluginPath);
};

const Command kCommands[] = {
    {"info", "load the plug-in, register it, create and release a codec component", &CommandInfo},
};

void Usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--plugin PATH] COMMAND\ncommands:\n", program);
    for (const Command& c : kCommands) std::fprintf(stderr, "  %-10s %s\n", c.name, c.help);
}

}  // namespace

int main(int argc, char** argv) {
    std::string pluginPath = standin::PluginPathNextToProgram(argv[0], ORVU_PLUGIN_FILE);
    const char* command = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plugin") == 0 && i + 1 < argc) {
            pluginPath = argv[++i];
        } else if (command == nullptr && argv[i][0] != '-') {
            command = argv[i];
        } else {
            Usage(argv[0]);
            return 2;
        }
    }
    if (command == nullptr) {
        Usage(argv[0]);
        return 2;
    }
    for (const Command& c : kCommands)
        if (std::strcmp(c.name, command) == 0) return c.run(pluginPath);
    std::fprintf(stderr, "orvu-host: unknown command \"%s\"\n", command);
    Usage(argv[0]);
    return 2;
}
