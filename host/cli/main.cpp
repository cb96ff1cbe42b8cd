// orvu-host: runs the plug-in in the stand-in host.
//
//   orvu-host [--plugin PATH] COMMAND [ARGUMENTS]
//   orvu-host --help | --version | COMMAND --help | help COMMAND
//
// Without --plugin the plug-in file is looked for next to this program. On a
// failing step the program names the step and the code in hex and writes what
// the plug-in wrote to the host's debug channels. Exit status: 0 done (every
// frame coded), 1 a failure (a frame, a step, a file that could not be read
// or written), 2 a usage error (an unknown option or command, a bad value, a
// missing argument).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coding.h"

#include "formats/attributes.h"
#include "platform/files.h"
#include "plugin_loader.h"
#include "stand_in_host.h"

#ifndef ORVU_PLUGIN_FILE
// A build may define its own name before this point. It must be a quoted string literal, because
// it is passed to PluginPathForProgram and printed with %s in the usage text.
#define ORVU_PLUGIN_FILE "CMOrvuJPEGCodec.plg"
#endif
#ifndef ORVU_VERSION
// Printed with %s by --version, so a value given by the build has to be a string literal too, not
// a bare number.
#define ORVU_VERSION "0"
#endif

namespace {

using standin::GuidText;
using standin::Ref;
using standin::ToUtf8;

// Kept as a named object because CreateCodec passes its address to the plug-in's class factory
// call.
constexpr GUID kCodecClass = MakeGuid("98E874E8-EA40-42A1-90CF-7304D141B5FF");
// The codec result that ends the format list. CommandFormats tests for it before it treats other
// non-zero results as failures.
constexpr CodecResult_t kNoMoreDataFormats = 29;

// Quotes keep an empty string apart from an absent one: the first prints as "" and the second as
// (null).
std::string Text(const std::optional<std::u16string>& t) {
    return t ? "\"" + ToUtf8(*t) + "\"" : std::string("(null)");
}
std::string Id(const std::optional<GUID>& g) { return g ? GuidText(*g) : std::string("(null)"); }

// One run of the plug-in in a fresh host; shuts the plug-in down when it was
// started, whatever happens after.
class Session {
public:
    // Nothing is loaded here; the path is only stored. Start does the work, so that a failure can
    // be reported through its return value and the exit code.
    explicit Session(std::string pluginPath) : path_(std::move(pluginPath)) {}
    // The body runs before the members are destroyed, so the host is still there while the plug-in
    // shuts down. This covers the early returns of the commands; after a Finish that got as far as
    // PLG2Shutdown, started_ is false and nothing is called a second time.
    ~Session() {
        if (started_) plugin.Shutdown();
    }

    // Load and PLG2Startup.
    bool Start() {
        // A load failure has no framework result code, so it does not go through Fail: the
        // loader's own text is printed and the exit code is set by hand.
        if (!plugin.Load(path_)) {
            std::fprintf(stderr, "orvu-host: %s (give the plug-in's path with --plugin PATH)\n",
                         plugin.Error().c_str());
            exitCode_ = 1;
            return false;
        }
        std::printf("plug-in: %s\n", path_.c_str());
        // When startup is refused, started_ stays false and the destructor will not call Shutdown
        // on a plug-in that never started.
        if (!Check("PLG2Startup", plugin.Startup(host.Host()))) return false;
        started_ = true;
        return true;
    }

    // PLG2CanUnloadNow must answer 0, PLG2Shutdown too, and the plug-in must
    // have let go of every host object.
    bool Finish() {
        // Every Ref to a plug-in or host object must be gone before this is asked, which is why
        // the commands hold theirs in inner blocks that close before they call Finish. If the
        // answer is not TLK_OK, started_ is still true and the destructor shuts the plug-in down.
        if (!Expect("PLG2CanUnloadNow", plugin.CanUnloadNow(host.Host()), TLK_OK)) return false;
        // Cleared before the call, not after it: if PLG2Shutdown returns an error, the destructor
        // must not shut down again.
        started_ = false;
        if (!Expect("PLG2Shutdown", plugin.Shutdown(), TLK_OK)) return false;
        // Counted after the shutdown, since the plug-in may hold host objects until then. Either
        // count being non-zero fails the run, and the list of live objects is printed ahead of the
        // failure line.
        if (host.LiveObjects() != 0 || host.OutstandingReferences() != 0) {
            std::fprintf(stderr, "orvu-host: host objects still held after shutdown:\n%s",
                         host.DescribeLiveObjects().c_str());
            return Fail("release of host objects", TLK_E_FAIL);
        }
        std::printf("plug-in may unload; shut down\n");
        return true;
    }

    // A negative framework result fails the step.
    bool Check(const char* step, TLKResult r) { return r >= 0 || Fail(step, r); }
    // Stricter than Check: the result must equal the wanted one. A result of 1 passes Check, as it
    // is not negative, but fails here when TLK_OK is wanted.
    bool Expect(const char* step, TLKResult r, TLKResult wanted) {
        return r == wanted || Fail(step, r);
    }
    // The single place where a failed step is reported. It returns false so that callers can write
    // "return Fail(...)" or chain it with ||, and it sets the exit code that the command then
    // returns through ExitCode. The cast to u32 makes negative results print as eight hex digits:
    // -1 appears as 0xFFFFFFFF.
    bool Fail(const char* step, TLKResult code) {
        std::fprintf(stderr, "orvu-host: %s failed: 0x%08X\n", step, u32(code));
        std::string debug = host.DebugLog();
        if (!debug.empty()) std::fprintf(stderr, "debug output:\n%s", debug.c_str());
        exitCode_ = 1;
        return false;
    }

    // The codec's class factory and one codec component.
    bool CreateCodec(Ref<ICodec>* codec) {
        Ref<ITLKClassFactory> factory;
        TLKResult r = plugin.GetClassFactory(host.Host(), &kCodecClass, &IID_ITLKClassFactory,
                                             factory.OutVoid());
        if (!Check("PLG2GetClassFactory", r)) return false;
        // A call that reports success but hands back nothing would otherwise be dereferenced on
        // the next line, so it is turned into a failure of the same step.
        if (!factory) return Fail("PLG2GetClassFactory", TLK_E_POINTER);
        r = factory->CreateInstance(host.Host(), nullptr, IID_ICodec, codec->OutVoid());
        if (!Check("CreateInstance", r)) return false;
        if (!*codec) return Fail("CreateInstance", TLK_E_POINTER);
        return true;
    }

    // Zero until a step fails, then 1. The commands read it after a step has returned false.
    int ExitCode() const { return exitCode_; }

    standin::PluginModule plugin;  // declared first: unloaded after the host is gone
    // Being declared after plugin, this is destroyed before it, so the plug-in's code is still
    // loaded while the host lets go of whatever it holds.
    standin::StandInHost host;

private:
    std::string path_;
    // True from a successful PLG2Startup until Finish is about to call PLG2Shutdown; it decides
    // whether the destructor still owes the plug-in that call.
    bool started_ = false;
    int exitCode_ = 0;
};

// The record keeps lists because the plug-in may make each describing call more than once or not
// at all. Each call is printed in turn, and a missing one leaves its lines out.
void PrintPluginDefinition(const standin::PluginDefinitionRecord& rec) {
    std::printf("plug-in definition\n");
    for (const auto& d : rec.describe) {
        std::printf("  file name:       %s\n", Text(d.fileName).c_str());
        std::printf("  company:         %s\n", Text(d.company).c_str());
        std::printf("  plug-in id:      %s\n", Id(d.pluginId).c_str());
        std::printf("  vendor id:       %s\n", Id(d.vendorId).c_str());
        std::printf("  values:          %u, %u, %u\n", d.value1, d.value2, d.value3);
    }
    for (const auto& n : rec.names) {
        std::printf("  plug-in name:    %s\n", Text(n.name).c_str());
        std::printf("  name ids:        %s, %s\n", Id(n.firstId).c_str(), Id(n.secondId).c_str());
        std::printf("  name value:      0x%08X\n", n.value);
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

// Start, register the plug-in and its component, create and release one
// codec component, unload.
int CommandInfo(const std::string& pluginPath, const std::vector<std::string>&) {
    // Declared before the Refs in the inner blocks, so on an early return they are released first
    // and the session's destructor shuts the plug-in down afterwards.
    Session s(pluginPath);
    if (!s.Start()) return s.ExitCode();
    {
        Ref<ITLKUnknown> definition;
        if (!s.Check("PLG2RegisterPlugin", s.plugin.RegisterPlugin(s.host.Host(), definition.Out())))
            return s.ExitCode();
        // The host keeps a record for each definition object made through it. Comparing identities
        // picks the one the plug-in returned, so other records are not printed as if they were the
        // result.
        for (const auto& d : s.host.PluginDefinitions())
            if (d.object == standin::IdOf(definition.Get())) PrintPluginDefinition(d);
    }
    {
        // A second block with its own Ref: the plug-in definition has been released by now, and
        // this one is released before the codec is created.
        Ref<ITLKUnknown> definition;
        if (!s.Check("PLG2RegisterComponent",
                     s.plugin.RegisterComponent(s.host.Host(), 0, definition.Out())))
            return s.ExitCode();
        for (const auto& d : s.host.ComponentDefinitions())
            if (d.object == standin::IdOf(definition.Get())) PrintComponentDefinition(d);
    }
    {
        // The closing brace releases the codec, so Finish finds no component alive when it asks
        // whether the plug-in may unload.
        Ref<ICodec> codec;
        if (!s.CreateCodec(&codec)) return s.ExitCode();
        std::printf("codec component: created and released\n");
    }
    return s.Finish() ? 0 : s.ExitCode();
}

// One line per format: its place in the list, name, compression id, signal
// standard (525 or 625 lines), field count, stored width and height.
void PrintDataFormat(u32 index, IDataFormat* df) {
    // Zeros are set beforehand because the results of the number queries below are not checked; a
    // property that the call leaves untouched prints as 0.
    tlk_ulong vcId = 0, fieldCount = 0, width = 0, height = 0;
    DF_SignalStandard_t standard{};
    char name[256] = "";
    // Passed by address with the buffer's full size, 256 bytes, as the room available for the
    // name.
    u32 length = sizeof name;
    // On failure the buffer's content is not relied on; it is cut to an empty string so that the
    // line still prints.
    if (df->GetTypedProperty(DFA_Name, name, &length) != 0) name[0] = '\0';
    df->GetTypedProperty(DFA_VcId, &vcId);
    df->GetTypedProperty(DFA_SignalStandard, &standard);
    df->GetTypedProperty(DFA_FieldCount, &fieldCount);
    df->GetTypedProperty(DFA_StoredWidth, &width);
    df->GetTypedProperty(DFA_StoredHeight, &height);
    // Maps the two known codes to line counts, 2 to 525 and 8 to 625. Any other value is printed
    // as it is, so a format with an unexpected standard still shows up in the list.
    const u32 lines = standard == 2 ? 525 : standard == 8 ? 625 : u32(standard);
    // The TQS-named formats (ids below 75) are decoded only.
    std::printf("%3u  %-8s  id %3u  standard %4u  fields %u  stored %4u x %-4u%s\n", index, name, vcId,
                lines, fieldCount, width, height, vcId < 75 ? "  decode only" : "");
}

// Start, create a codec component and list the data formats it offers.
int CommandFormats(const std::string& pluginPath, const std::vector<std::string>&) {
    Session s(pluginPath);
    if (!s.Start()) return s.ExitCode();
    {
        Ref<ICodec> codec;
        if (!s.CreateCodec(&codec)) return s.ExitCode();
        Ref<IDataFormat> df;  // the codec copies each next format into this one object
        u32 count = 0;
        for (;;) {
            // Ownership leaves the Ref for the length of the call, because the codec takes a
            // pointer to the pointer and may fill or replace it. On the first pass p is null;
            // later it is the object of the pass before.
            IDataFormat* p = df.Detach();
            CodecResult_t r = codec->GetDataFormats(&p);
            // Taken back before the result is looked at, so the object is released on every way
            // out of the loop, including the failure return.
            df.Reset(p);
            // The end mark is itself a non-zero result, so this test has to come before the error
            // test below.
            if (r == kNoMoreDataFormats) break;
            if (r != 0 || !df) {
                // A codec failure keeps its own code, printed in hex; a success without an object
                // is reported as TLK_E_POINTER.
                s.Fail("GetDataFormats", r != 0 ? TLKResult(r) : TLK_E_POINTER);
                return s.ExitCode();
            }
            // The count goes up before printing, so the list starts at 1 and the final count
            // equals the last number shown.
            PrintDataFormat(++count, df.Get());
        }
        std::printf("%u data formats\n", count);
    }
    return s.Finish() ? 0 : s.ExitCode();
}

// One row of the command table. Usage, CommandUsage, FindCommand and the dispatch in Run all read
// it, so adding a row is enough to make a command known to them. A new command without arguments
// also has to be added to the takesArguments test in Run.
struct Command {
    const char* name;
    const char* synopsis;  // the arguments
    const char* help;      // one line for the command list
    const char* details;   // more lines for `orvu-host COMMAND --help`, or null
    int (*run)(const std::string& pluginPath, const std::vector<std::string>& args);
};

// The help pieces are shared: encode, decode and picture join this one into their details, so a
// change here shows up in all three.
const char kFieldOrderHelp[] =
    "  --field-order N  how the raw frame holds its lines (default: the format's own; a format\n"
    "                   takes the orders its set-up accepts, and a wrong one is refused with\n"
    "                   the list it takes):\n"
    "                     1, 2      the two fields interleaved line by line as one frame\n"
    "                               (1 the 625-line default, 2 the 525-line default)\n"
    "                     4, 8      the two fields one after the other, in either order\n"
    "                     16, 32    one field: 16 the first, 32 the second (the default at\n"
    "                               half and quarter size)\n"
    "                     64        one progressive frame (the default of the one-picture\n"
    "                               ids 97 to 104 and of 8:1m and 3:1m)\n"
    "                     128, 256  the frame as two halves one after the other\n"
    "                     512, 1024 one field placed by frame line numbers (512 the default\n"
    "                               of the one-picture ids at half and quarter size)\n";
const char kSizeHelp[] =
    "  --size S         the size of the raw frame; every format decodes to each:\n"
    "                     full      720x486 at 525 lines, 720x576 at 625 (the default)\n"
    "                     half      360x243 at 525 lines, 360x288 at 625: one field\n"
    "                     quarter   180x120 at 525 lines, 180x144 at 625: one field\n";
const char kFormatHelp[] =
    "  --format F       the compressed format as `orvu-host formats` lists it, NAME/STANDARD\n"
    "                   or ID/STANDARD (20:1/525, 82/625); a name two formats share (3:1,\n"
    "                   2:1) is given by its id\n";
const char kPixFmtHelp[] =
    "  --pix-fmt P      uyvy422 (default) or yuyv422: the raw layout, as ffmpeg -f rawvideo\n"
    "                   -pix_fmt P -s WxH reads and writes it (-v prints W, H and the frame size)\n";

// The first piece is wrapped in std::string because two character arrays cannot be joined with +.
// These detail strings must stay above kCommands: objects in one source file are initialized in
// order, and the table stores their c_str() pointers.
const std::string kEncodeDetails = std::string(kFormatHelp) + kPixFmtHelp + kFieldOrderHelp +
    "  --progress       the progress line also when standard error is no terminal\n"
    "  -v               print the raw frame's size and field order\n"
    "INPUT is raw frames end to end, OUTPUT compressed frames end to end; - is standard\n"
    "input or output. Every frame that codes is written; a frame that fails is reported\n"
    "and the exit status is 1. The decode-only formats (formats marks them) are refused.\n";
// Has its own --format text instead of kFormatHelp, since the option may be left out here.
const std::string kDecodeDetails = std::string(
    "  --format F       the compressed format (as for encode); left out, it is read from the\n"
    "                   file, whose fields name their format; a file of another format is\n"
    "                   refused, naming the format it holds. The decode-only (TQS-named)\n"
    "                   formats must be given: their frames name no format, and a file of\n"
    "                   them holds one frame.\n") + kPixFmtHelp + kFieldOrderHelp + kSizeHelp +
    "  --progress       the progress line also when standard error is no terminal\n"
    "  -v               print the raw frame's size and field order\n"
    "Frames are decoded one at a time as they are read (decode - - streams). Every frame\n"
    "that decodes is written; a frame that fails is reported with its number and why, and\n"
    "the exit status is 1.\n";
const std::string kRoundtripDetails = std::string(kFormatHelp) +
    "  --frames N       frames of the test picture (default 3), or the first N frames of INPUT\n"
    "                   (default: all of them)\n"
    "Prints each frame's field sizes and the PSNR of Y, Cb and Cr.\n";
const std::string kPictureDetails = std::string(kFormatHelp) + kPixFmtHelp + kFieldOrderHelp + kSizeHelp +
    "  --frames N       frames to write (default 3)\n"
    "  -v               print the raw frame's size and field order\n";

// The order of the rows is the order in the usage text. The details pointers stay valid because
// the strings they point into are constant and live as long as the program.
const Command kCommands[] = {
    {"info", "", "load the plug-in, register it, create and release a codec component", nullptr, &CommandInfo},
    {"formats", "", "list the compressed data formats a codec component offers", nullptr, &CommandFormats},
    {"encode", "--format F [--pix-fmt P] [--field-order N] [--progress] [-v] INPUT OUTPUT",
     "raw frames to compressed frames", kEncodeDetails.c_str(), &CommandEncode},
    {"decode", "[--format F] [--pix-fmt P] [--field-order N] [--size S] [--progress] [-v] INPUT OUTPUT",
     "compressed frames to raw frames", kDecodeDetails.c_str(), &CommandDecode},
    {"roundtrip", "--format F [--frames N] [INPUT]",
     "encode and decode a test picture (or INPUT), field sizes and PSNR", kRoundtripDetails.c_str(),
     &CommandRoundtrip},
    {"picture", "--format F [--pix-fmt P] [--field-order N] [--size S] [--frames N] [-v] OUTPUT",
     "the test picture as raw frames of the format's host picture", kPictureDetails.c_str(), &CommandPicture},
};

const char kProgram[] = "orvu-host";

// The usage text, on standard output when it was asked for, else on
// standard error after a wrong command line.
void Usage(std::FILE* to = stderr) {
    std::fprintf(to, "usage: %s [--plugin PATH] COMMAND [ARGUMENTS]\ncommands:\n", kProgram);
    // Names are padded to ten columns to line up the help texts; the longest, roundtrip, has nine
    // letters. A longer name needs a wider field.
    for (const Command& c : kCommands) std::fprintf(to, "  %-10s %s\n", c.name, c.help);
    std::fprintf(to,
                 "F is a format as `formats` lists it, NAME/STANDARD or ID/STANDARD (20:1/525, 82/625).\n"
                 "%s COMMAND --help (or %s help COMMAND) tells a command's options.\n"
                 "--plugin PATH loads the plug-in from PATH instead of the file %s beside\n"
                 "this program. --version prints the version. -- ends the options (a file\n"
                 "name may then start with -).\n"
                 "Exit status: 0 every frame coded (the command done); 1 a frame failed or a file\n"
                 "could not be read or written; 2 a usage error: an unknown option or command, a\n"
                 "bad value, a missing argument.\n",
                 kProgram, kProgram, ORVU_PLUGIN_FILE);
}

// The space before the synopsis is printed only when there is one, so info gives "... info"
// without a trailing blank, while encode gives "... encode --format F ...".
void CommandUsage(const Command& c, std::FILE* to) {
    std::fprintf(to, "usage: %s [--plugin PATH] %s%s%s\n%s.\n", kProgram, c.name, c.synopsis[0] ? " " : "",
                 c.synopsis, c.help);
    if (c.details != nullptr) std::fprintf(to, "%s", c.details);
}

// Matches the whole name, case included; abbreviations are not accepted. The result points into
// the constant table, or is null for an unknown name, which callers must test.
const Command* FindCommand(const char* name) {
    for (const Command& c : kCommands)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

// Standard output's buffered lines are written and checked at the end: a
// run whose lines could not be written (a full disk, /dev/full) fails, as
// the usual tools fail. A run that failed already has said why.
int FinishStandardOutput(int status) {
    // Cleared so that a value read afterwards comes from the flush and not from some earlier call.
    errno = 0;
    // Both tests are needed: the flush covers what is still buffered, while ferror remembers a
    // write that failed earlier in the run, even if the last flush succeeds.
    const bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    // May be 0 although writing failed, when the error happened earlier and only ferror tells of
    // it. The message below then falls back to EIO.
    int error = written ? 0 : errno;
    errno = 0;
    // Closing can fail after a clean flush. Its error is taken only when nothing failed before, so
    // the first cause is the one reported.
    if (std::fclose(stdout) != 0 && error == 0 && written) error = errno != 0 ? errno : EIO;
    // An earlier failure keeps its status: a usage error stays 2 even if the output could not be
    // written. Only a run that would have returned 0 is turned into 1 below.
    if (status != 0 || (written && error == 0)) return status;
    std::fprintf(stderr, "%s: write error: %s\n", kProgram, std::strerror(error != 0 ? error : EIO));
    return 1;
}

// Reads the program's own options up to the first word that is not one, which becomes the command;
// the rest is handed to the command unread, apart from a search for --help. So --plugin has to
// stand before the command: in "encode --plugin X" it is left for encode to judge.
int Run(int argc, char** argv) {
    // The default is worked out first and simply overwritten by --plugin; when the option is
    // repeated, the last one counts.
    std::string pluginPath = standin::PluginPathForProgram(argv[0], ORVU_PLUGIN_FILE);
    const char* command = nullptr;
    std::vector<std::string> args;  // everything after the command
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (command != nullptr) {
            args.push_back(a);
        } else if (std::strcmp(a, "--") == 0) {
            // The options end: the command follows.
            if (i + 1 < argc) command = argv[++i];
        } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            Usage(stdout);
            return 0;
        } else if (std::strcmp(a, "--version") == 0) {
            std::printf("%s %s\n", kProgram, ORVU_VERSION);
            return 0;
        } else if (std::strcmp(a, "--plugin") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: --plugin lacks its value (--plugin PATH)\n", kProgram);
                return 2;
            }
            // The next word is the value whatever it looks like, and is skipped as an option by
            // moving i on.
            pluginPath = argv[++i];
        } else if (std::strncmp(a, "--plugin=", 9) == 0) {
            // Nine is the length of "--plugin=", so the path begins right behind the equals sign.
            pluginPath = a + 9;
        } else if (a[0] != '-') {
            command = a;
        } else {
            std::fprintf(stderr, "%s: unknown option \"%s\"\n", kProgram, a);
            Usage();
            return 2;
        }
    }
    if (command == nullptr) {
        Usage();
        return 2;
    }
    // Handled ahead of the table lookup, because help is not a row of kCommands and would be
    // refused as unknown.
    if (std::strcmp(command, "help") == 0) {
        if (args.empty()) {
            Usage(stdout);
            return 0;
        }
        const Command* c = FindCommand(args[0].c_str());
        if (c == nullptr || args.size() > 1) {
            std::fprintf(stderr, "%s: no command \"%s\"\n", kProgram, args[0].c_str());
            Usage();
            return 2;
        }
        CommandUsage(*c, stdout);
        return 0;
    }
    const Command* c = FindCommand(command);
    if (c == nullptr) {
        std::fprintf(stderr, "%s: unknown command \"%s\"\n", kProgram, command);
        Usage();
        return 2;
    }
    // Done before the session starts, so a command's help works without a plug-in file. The search
    // also ignores the other arguments, so an incomplete command line with --help still gets the
    // help text.
    for (const std::string& a : args) {
        if (a == "--") break;  // what follows are files
        if (a == "--help" || a == "-h") {
            CommandUsage(*c, stdout);
            return 0;
        }
    }
    // Told by the function pointer, not by the name. The two commands without arguments ignore
    // their args parameter, so extra words have to be refused here or they would pass unnoticed.
    const bool takesArguments = c->run != &CommandInfo && c->run != &CommandFormats;
    if (!takesArguments && !args.empty()) {
        std::fprintf(stderr, "%s %s: takes no arguments\n", kProgram, command);
        CommandUsage(*c, stderr);
        return 2;
    }
    // The command's return value becomes the exit status, unless FinishStandardOutput replaces a
    // 0.
    return c->run(pluginPath, args);
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is opened: a file must not take the number of a
    // closed standard descriptor, or the messages would go into it.
    if (!PlatformOpenClosedStandardDescriptors()) {
        std::fprintf(stderr, "%s: a closed standard descriptor could not be opened on the null device\n",
                     kProgram);
        return 1;
    }
    // Run returns instead of calling exit, so its locals and the session are destroyed, and the
    // plug-in's shutdown is over, before standard output is closed.
    return FinishStandardOutput(Run(argc, argv));
}
