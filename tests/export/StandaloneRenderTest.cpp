// The standalone programs compiled from the fixtures' entry sources, run as
// processes: arguments in, exit status, output streams and WAV bytes out.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>

#include "project/PluginFileName.h"
#include "tests/support/TestFiles.h"

namespace {

using qv::test::ReadFile;
using qv::test::TempFolder;

// What one run of a program left behind. The status is the exit status, or 128 plus the signal
// number if a signal ended the process.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The result is used after the child has changed its folder, so QV_ENTRY_DIR has to be an absolute
// path.
std::string Program(const std::string& fixture) {
    return std::string(QV_ENTRY_DIR) + "/" + fixture + "/plugin";
}

// Limits of the program's process: a file-size limit stands for a full disk,
// an address-space limit for a small machine.
struct ProcessLimits {
    // RLIM_INFINITY means that RunProgram leaves the limit alone, so a default-constructed value
    // runs the program with the limits of the test itself.
    rlim_t fileSize = RLIM_INFINITY;
    rlim_t addressSpace = RLIM_INFINITY;
};

// Runs a fixture's program in a folder; the screenshot variable is unset
// unless given.
ProgramRun RunProgram(const std::string& fixture, const std::vector<std::string>& args, const TempFolder& cwd,
                      std::optional<std::string> screenshot = std::nullopt, const ProcessLimits& limits = {}) {
    // The captured streams go to a folder of their own, so that the tests can count the entries of
    // the working folder and find just what the program put there.
    TempFolder streams;
    const std::string outPath = streams / "stdout";
    const std::string errPath = streams / "stderr";
    // The strings own the text that argv points into. All of them are in place before the first
    // pointer is taken, because a later insertion could move them.
    std::vector<std::string> argvText{Program(fixture)};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string folder = cwd.Root().string();

    const pid_t pid = fork();
    if (pid == 0) {
        // The stream files are opened before the change of folder, so their paths mean the same as
        // in the parent, which reads them after the run.
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Status 127 marks a child that could not be set up. It leaves by _exit, because exit
        // would run the exit handlers of the forked test process and flush its buffered output a
        // second time.
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(folder.c_str()) != 0)
            _exit(127);
        // The environment is changed in the child alone, so one run has no effect on the next.
        if (screenshot)
            setenv("QV_EDITOR_SCREENSHOT", screenshot->c_str(), 1);
        else
            unsetenv("QV_EDITOR_SCREENSHOT");
        // An ignored signal stays ignored across execv. With the default action SIGXFSZ would kill
        // the program at the limit, and the test would see a signal status in place of the
        // program's own error message.
        if (limits.fileSize != RLIM_INFINITY) {
            // A write past the limit then fails with EFBIG, as on a full disk.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit size{limits.fileSize, limits.fileSize};
            if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(127);
        }
        if (limits.addressSpace != RLIM_INFINITY) {
#if defined(__SANITIZE_ADDRESS__)
            // The sanitizer's shadow memory needs more address space than any
            // limit leaves; its allocator refuses blocks of more than a
            // sixteenth of the limit instead.
            std::string options = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
            // The options are appended after a colon, so any the caller has set stay in force. The
            // shift by 24 divides by 16 and converts bytes to megabytes in one step: 3 GB gives
            // 192.
            options += std::string(options.empty() ? "" : ":") + "allocator_may_return_null=1:max_allocation_size_mb=" +
                       std::to_string(limits.addressSpace >> 24);
            setenv("ASAN_OPTIONS", options.c_str(), 1);
#else
            // The limit holds from this call on, for the rest of this child as well as for the
            // program, which inherits it through execv.
            const rlimit space{limits.addressSpace, limits.addressSpace};
            if (setrlimit(RLIMIT_AS, &space) != 0) _exit(127);
#endif
        }
        execv(argv[0], argv.data());
        // Reached when execv fails, for instance because the fixture's program does not exist.
        _exit(127);
    }
    ProgramRun run;
    int status = 0;
    // A signal that arrives in the test process can interrupt the wait, which is then taken up
    // again.
    while (waitpid(pid, &status, 0) < 0) {
    }
    // A program ended by SIGABRT, signal 6, is reported as 134, which the tests can tell from the
    // statuses 0 and 1 they expect.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
}

// Low byte first, whatever the byte order of the machine; bits above the sixteenth are dropped.
// 0xABCD gives the bytes CD AB.
std::string Le16(uint32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string Le32(uint32_t v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}
// The id must have four characters. An odd body gets a zero byte after it that the size field does
// not count: "abc" gives a size of 3 and a chunk of 12 bytes.
std::string Chunk(const char* id, const std::string& body) {
    std::string chunk = std::string(id, 4) + Le32(static_cast<uint32_t>(body.size())) + body;
    if (body.size() % 2) chunk.push_back('\0');
    return chunk;
}
// Builds the 16-byte form of the format chunk, with byte rate and frame size derived from the
// other values. Two channels of 32 bits at 44100 Hz give 352800 bytes per second and 8 bytes per
// frame. The values are not checked, so the tests can also describe formats that make no sense.
std::string Fmt(uint32_t format, uint32_t channels, uint32_t rate, uint32_t bits) {
    return Chunk("fmt ", Le16(format) + Le16(channels) + Le32(rate) + Le32(rate * channels * bits / 8) +
                             Le16(channels * bits / 8) + Le16(bits));
}
// The size counts the four bytes of "WAVE" and the chunks, but not the eight bytes before them.
std::string Riff(const std::string& chunks) {
    return "RIFF" + Le32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}
std::string Floats(std::initializer_list<float> values) {
    std::string out;
    for (float v : values) {
        uint32_t word;
        // Copies the bit pattern of the float into an integer, which Le32 can then write in file
        // order.
        std::memcpy(&word, &v, 4);
        out += Le32(word);
    }
    return out;
}
std::string Shorts(std::initializer_list<int> values) {
    std::string out;
    // The detour over int16_t and uint16_t turns a negative value into its two's complement
    // pattern: -1 becomes FF FF.
    for (int v : values) out += Le16(static_cast<uint16_t>(static_cast<int16_t>(v)));
    return out;
}

// The header the renderer writes, field by field.
std::string Header(uint32_t rate, uint32_t channels, uint32_t frames) {
    // The output is 16-bit PCM whatever the input was, so a frame takes two bytes per channel. The
    // 36 in the RIFF size is "WAVE" (4), the format chunk (24) and the head of the data chunk (8).
    // One second of stereo at 48000 Hz has 192000 data bytes and a RIFF size of 192036.
    const uint32_t data = frames * channels * 2;
    return "RIFF" + Le32(36 + data) + "WAVE" + "fmt " + Le32(16) + Le16(1) + Le16(channels) + Le32(rate) +
           Le32(rate * channels * 2) + Le16(channels * 2) + Le16(16) + "data" + Le32(data);
}

// The index counts samples, not frames: in stereo, frame n has its left sample at 2n and its right
// one at 2n + 1. The bytes are read unsigned so that the low one does not spread its sign, and the
// cast restores the sign of the whole. Nothing is checked against the length, so the tests assert
// the file size first.
int Sample(const std::string& wav, size_t index) {
    const auto* p = reinterpret_cast<const unsigned char*>(wav.data() + 44 + 2 * index);
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

// Limits the value first and then drops the fraction towards zero, without rounding: 0.25 gives
// 8191.75 and so 8191, and -0.25 gives -8191.
int Truncated16(float value) {
    return static_cast<int>(std::clamp(value, -1.0f, 1.0f) * 32767.0f);
}

TEST(StandaloneRender, EffectWithoutInputRendersOneSecondOfSineTimesTheGain) {
    TempFolder cwd;
    const ProgramRun run = RunProgram("effect", {}, cwd);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Half Gain standalone: wrote Half Gain_standalone.wav (48000 Hz, 2 ch, 1.00 s)\n");
    EXPECT_EQ(run.err, "");
    const std::string wav = ReadFile(cwd / "Half Gain_standalone.wav");
    ASSERT_EQ(wav.size(), 44u + 48000 * 2 * 2);
    EXPECT_EQ(wav.substr(0, 44), Header(48000, 2, 48000));
    // The first knob's default, 0.25 of 0 to 2, is the gain.
    for (size_t frame : {0, 1, 27, 12345, 47999}) {
        SCOPED_TRACE(frame);
        // At frame 27 the sine is 0.2475 of the way through its cycle, close to its peak of 0.5,
        // so the halved sample is about 8190. A difference of one step is allowed because the two
        // sides may round differently before they truncate.
        const double sine = 0.5 * std::sin(6.283185307179586 * 440.0 * static_cast<double>(frame) / 48000.0);
        const int expected = Truncated16(static_cast<float>(sine) * 0.5f);
        EXPECT_NEAR(Sample(wav, 2 * frame), expected, 1);
        EXPECT_EQ(Sample(wav, 2 * frame + 1), Sample(wav, 2 * frame));
    }
}

// A first knob whose range leaves [0, 4] is no gain knob: a time of 350 ms or
// a level of -24 dB taken as a gain would play far too loud or inverted.
TEST(StandaloneRender, EffectWhoseFirstKnobIsNoGainPlaysAtUnityGain) {
    struct Case {
        const char* fixture;
        const char* name;
    };
    constexpr Case kCases[] = {{"timeknob", "Time Knob"}, {"decibelknob", "Decibel Knob"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.fixture);
        TempFolder cwd;
        const ProgramRun run = RunProgram(c.fixture, {}, cwd);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string wav = ReadFile(cwd / (std::string(c.name) + "_standalone.wav"));
        ASSERT_EQ(wav.size(), 44u + 48000 * 2 * 2);
        for (size_t frame : {1, 27, 12345, 47999}) {
            SCOPED_TRACE(frame);
            const double sine = 0.5 * std::sin(6.283185307179586 * 440.0 * static_cast<double>(frame) / 48000.0);
            // The expected value has no gain factor. At frame 27 that is about 16381, twice what
            // the fixture with the half gain plays.
            EXPECT_NEAR(Sample(wav, 2 * frame), Truncated16(static_cast<float>(sine)), 1);
        }
    }
}

TEST(StandaloneRender, EffectAppliesTheGainToFloatInput) {
    TempFolder cwd;
    // An odd-sized chunk ahead of the format is followed by its pad byte.
    cwd.Write(
        "in.wav",
        Riff(Chunk("LIST", "abc") + Fmt(3, 2, 44100, 32) +
             Chunk("data", Floats({0.5f, -0.5f, 0.25f, -0.25f, 3.0f, -3.0f, 0.125f, 0.0f, 1.0f, -1.0f}))));
    const ProgramRun run = RunProgram("effect", {"in.wav", "out.wav"}, cwd);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Half Gain standalone: wrote out.wav (44100 Hz, 2 ch, 0.00 s)\n");
    // The inputs of 3.0 and -3.0 show that limiting comes after the gain: 3.0 times 0.5 is 1.5 and
    // ends at 32767, whereas limiting first would give 16383. Five frames last about 0.0001 s,
    // which is why the program prints 0.00 s.
    EXPECT_EQ(ReadFile(cwd / "out.wav"), Header(44100, 2, 5) + Shorts({8191, -8191, 4095, -4095, 32767,
                                                                       -32767, 2047, 0, 16383, -16383}));
}

TEST(StandaloneRender, PcmInputWithADataChunkPastTheEndIsCutToTheFile) {
    TempFolder cwd;
    // The data chunk claims 1000 bytes; 7 remain, three whole samples.
    std::string wav = Riff(Fmt(1, 1, 22050, 16) + "data" + Le32(1000) + Shorts({16384, -32768, 100}) + "x");
    cwd.Write("in.wav", wav);
    const ProgramRun run = RunProgram("effect", {"in.wav", "out.wav"}, cwd);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Half Gain standalone: wrote out.wav (22050 Hz, 1 ch, 0.00 s)\n");
    // The header must state the three frames that were there, not the 1000 bytes claimed. PCM is
    // scaled by 32768 on the way in and by 32767 on the way out: -32768 becomes -1.0, then -0.5,
    // and is written as -16383; 100 becomes 49. The odd byte at the end is dropped.
    EXPECT_EQ(ReadFile(cwd / "out.wav"),
              Header(22050, 1, 3) + Shorts({8191, -16383, Truncated16(100 / 32768.0f * 0.5f)}));
}

TEST(StandaloneRender, RefusesWhatItCannotReadAndSaysWhatIsWrongWithIt) {
    // A valid file of 52 bytes, from which some cases are made by cutting it short or by
    // exchanging one of its four-letter marks.
    const std::string good = Riff(Fmt(1, 2, 48000, 16) + Chunk("data", Shorts({1, 2, 3, 4})));
    constexpr const char* kSupported = " bits per sample (PCM16/float32 WAV supported)";
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    // The two oversized LIST chunks stand ahead of a valid format chunk that must not be found.
    // Position arithmetic in 32 bits would wrap: 12 + 8 + 0xFFFFFFF0 comes to 4, back inside the
    // file, and rounding 0xFFFFFFFF up to an even size gives 0. The highest sample rate fits its
    // own field, but its byte rate, four times as large, does not fit into 32 bits.
    const Case kCases[] = {
        {"24-bit PCM", Riff(Fmt(1, 2, 48000, 24) + Chunk("data", std::string(12, '\0'))),
         "format 1 with 24" + std::string(kSupported)},
        {"extensible format", Riff(Fmt(0xFFFE, 2, 48000, 16) + Chunk("data", std::string(8, '\0'))),
         "format 65534 with 16" + std::string(kSupported)},
        {"8-bit PCM", Riff(Fmt(1, 1, 48000, 8) + Chunk("data", std::string(8, '\0'))),
         "format 1 with 8" + std::string(kSupported)},
        {"64-bit float", Riff(Fmt(3, 1, 48000, 64) + Chunk("data", std::string(16, '\0'))),
         "format 3 with 64" + std::string(kSupported)},
        {"truncated file", good.substr(0, 30), "only 30 bytes, shorter than a WAV header"},
        {"format chunk cut short", Riff(Chunk("junk", "1234") + "fmt " + Le32(16) + std::string(12, '\1')),
         "no complete format chunk"},
        {"chunk size past the end",
         Riff(std::string("LIST") + Le32(0xFFFFFFF0u) + Fmt(1, 2, 48000, 16) + Chunk("data", Shorts({1, 2}))),
         "no complete format chunk"},
        {"chunk size at the 32-bit limit",
         Riff(std::string("LIST") + Le32(0xFFFFFFFFu) + Fmt(1, 2, 48000, 16) + Chunk("data", Shorts({1, 2}))),
         "no complete format chunk"},
        {"no data chunk", Riff(Fmt(1, 2, 48000, 16) + Chunk("junk", std::string(16, '\0'))), "no data chunk"},
        {"no channels", Riff(Fmt(1, 0, 48000, 16) + Chunk("data", Shorts({1, 2}))), "no channels"},
        {"no sample rate", Riff(Fmt(1, 2, 0, 16) + Chunk("data", Shorts({1, 2}))), "a sample rate of 0 Hz"},
        {"sample rate beyond the byte rate's field",
         Riff(Fmt(1, 2, 4294967295u, 16) + Chunk("data", Shorts({1, 2}))),
         "a sample rate of 4294967295 Hz, more than a WAV file can describe"},
        {"not RIFF", "RIFX" + good.substr(4), "not a RIFF WAVE file"},
        {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12), "not a RIFF WAVE file"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder cwd;
        cwd.Write("in.wav", c.bytes);
        const ProgramRun run = RunProgram("effect", {"in.wav", "out.wav"}, cwd);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "error: cannot read 'in.wav': " + c.reason + "\n");
        EXPECT_EQ(run.out, "");
        // The one entry is in.wav itself, so a refused input leaves neither an output nor a
        // temporary file.
        EXPECT_EQ(cwd.EntryCount(), 1u) << "nothing is written";
    }
    TempFolder cwd;
    // A file that cannot be opened is reported with the text of the system error, not with a
    // reason concerning the format.
    const ProgramRun missing = RunProgram("effect", {"missing.wav"}, cwd);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "error: cannot read 'missing.wav': No such file or directory\n");
}

TEST(StandaloneRender, ReportsAnOutputItCannotWriteAndLeavesNoTemporaryFile) {
    // A folder where the file should go.
    TempFolder cwd;
    // A folder of the default output name stands in the way, so no file can be put in its place.
    std::filesystem::create_directories(cwd / "Half Gain_standalone.wav");
    const ProgramRun byDefault = RunProgram("effect", {}, cwd);
    EXPECT_EQ(byDefault.status, 1);
    EXPECT_EQ(byDefault.err, "error: cannot write 'Half Gain_standalone.wav': Is a directory\n");
    EXPECT_EQ(byDefault.out, "");
    EXPECT_EQ(cwd.EntryCount(), 1u);

    cwd.Write("in.wav", Riff(Fmt(1, 1, 48000, 16) + Chunk("data", Shorts({1, 2}))));
    std::filesystem::create_directories(cwd / "taken.wav");
    const ProgramRun named = RunProgram("effect", {"in.wav", "taken.wav"}, cwd);
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.err, "error: cannot write 'taken.wav': Is a directory\n");
    // The three entries are the two folders and in.wav; a temporary file left by either failed run
    // would raise the count.
    EXPECT_EQ(cwd.EntryCount(), 3u);

    // Missing parent folders are not created for the output; the run fails instead.
    const ProgramRun nowhere = RunProgram("effect", {"in.wav", "no/such/folder/out.wav"}, cwd);
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.err, "error: cannot write 'no/such/folder/out.wav': No such file or directory\n");
}

// 40 000 frames of 16-bit stereo: 160 044 bytes, a ramp that the half gain
// of the fixture's first knob halves.
std::string RampWav() {
    std::string samples;
    // The largest value is 1999 * 16 = 31984, so the ramp stays within 16 bits. It starts again
    // every 2000 samples, which is every 1000 frames.
    for (int i = 0; i < 80000; ++i) samples += Le16(static_cast<uint16_t>(static_cast<int16_t>((i % 2000) * 16)));
    return Riff(Fmt(1, 2, 48000, 16) + Chunk("data", samples));
}

TEST(StandaloneRender, RendersOntoItsOwnInput) {
    TempFolder cwd;
    const std::string input = RampWav();
    cwd.Write("in.wav", input);
    cwd.Write("copy.wav", input);
    // The same input rendered to a separate file gives the reference for the render onto itself.
    // Had the program overwritten samples it still had to read, the two results would differ.
    const ProgramRun elsewhere = RunProgram("effect", {"copy.wav", "out.wav"}, cwd);
    ASSERT_EQ(elsewhere.status, 0) << elsewhere.err;
    const ProgramRun onto = RunProgram("effect", {"in.wav", "in.wav"}, cwd);
    ASSERT_EQ(onto.status, 0) << onto.err;
    EXPECT_EQ(onto.out, "Half Gain standalone: wrote in.wav (48000 Hz, 2 ch, 0.83 s)\n");
    EXPECT_EQ(ReadFile(cwd / "in.wav"), ReadFile(cwd / "out.wav"));
    // Rules out that both runs merely copied their input, which would also make the two files
    // equal.
    EXPECT_NE(ReadFile(cwd / "in.wav"), input);
    EXPECT_EQ(cwd.EntryCount(), 3u) << "no temporary file stays behind";
}

// A pipe (as /dev/null or /dev/stdout are devices) is written as it is, not
// replaced by a file.
TEST(StandaloneRender, WritesIntoAPipeAsItIs) {
    TempFolder cwd;
    const std::string pipe = cwd / "pipe.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    cwd.Write("in.wav", RampWav());
    // Held open for reading with room for the whole file, so the program
    // never waits for the test and a program that misses the pipe cannot hang it.
    const int fd = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // The call returns the capacity actually set, and 256 KB is enough for the 160 044 bytes. The
    // usual capacity of 64 KB would not be: nobody reads until the program has ended, so its write
    // would block for good.
    ASSERT_GE(fcntl(fd, F_SETPIPE_SZ, 1 << 20), 1 << 18);
    const ProgramRun written = RunProgram("effect", {"in.wav", "pipe.wav"}, cwd);
    std::string received;
    char buffer[65536];
    // The loop ends when the empty pipe makes read fail with EAGAIN. There is no end of file to
    // wait for, because the test's own descriptor is also open for writing.
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<size_t>(got));
    close(fd);
    // Asserted after the pipe is drained and closed, so a failure here does not leave the
    // descriptor open.
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(received.size(), 44u + 40000 * 4);
    struct stat info {};
    ASSERT_EQ(stat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(cwd.EntryCount(), 2u);
}

// A disk that fills up during the render: the output is not touched (here it
// is the input itself), and no partial file claims the whole length.
TEST(StandaloneRender, AFullDiskLeavesTheOutputAsItWas) {
    ProcessLimits fullDisk;
    // 16 KB is about a tenth of the output, so the limit strikes in the middle of the render. It
    // covers the captured streams as well, which stay far below it.
    fullDisk.fileSize = 16 * 1024;
    const std::string input = RampWav();
    {
        TempFolder cwd;
        cwd.Write("in.wav", input);
        const ProgramRun run = RunProgram("effect", {"in.wav", "in.wav"}, cwd, std::nullopt, fullDisk);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "error: cannot write 'in.wav': File too large\n");
        EXPECT_EQ(run.out, "");
        // An output opened for writing directly would already have been emptied or partly
        // overwritten at this point.
        EXPECT_EQ(ReadFile(cwd / "in.wav"), input);
        EXPECT_EQ(cwd.EntryCount(), 1u);
    }
    {
        // The same failure with a separate output: a new name must not appear at all, and in.wav
        // stays the one entry.
        TempFolder cwd;
        cwd.Write("in.wav", input);
        const ProgramRun run = RunProgram("effect", {"in.wav", "out.wav"}, cwd, std::nullopt, fullDisk);
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(std::filesystem::exists(cwd / "out.wav"));
        EXPECT_EQ(cwd.EntryCount(), 1u);
    }
}

// A 1.4 GB input on a machine with 3 GB of address space: the samples are
// streamed, so the render runs until the (small) disk is full and reports
// that, instead of ending on a failed allocation.
TEST(StandaloneRender, StreamsAnInputLargerThanMemoryAllows) {
    TempFolder cwd;
    constexpr uint32_t kDataBytes = 1400u * 1000 * 1000;
    // The head is written by hand because Chunk would need the whole body in memory. It has 44
    // bytes, and the truncate call then extends the file by the size that the data chunk claims.
    const std::string head = "RIFF" + Le32(36 + kDataBytes) + "WAVE" + Fmt(1, 2, 48000, 16) + "data" + Le32(kDataBytes);
    const std::string path = cwd.Write("huge.wav", head);
    // Sparse: the file takes no disk space.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(head.size() + kDataBytes)), 0);
    // Reading everything at once would take 1.4 GB for the bytes and 2.8 GB for the samples as
    // floats, more than the 3 GB allowed. The file limit of 1 MB ends the run after about 262 000
    // frames, so the test does not have to write a large output.
    ProcessLimits small;
    small.addressSpace = 3ull << 30;
    small.fileSize = 1 << 20;
    const ProgramRun run = RunProgram("effect", {"huge.wav", "out.wav"}, cwd, std::nullopt, small);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "error: cannot write 'out.wav': File too large\n");
    EXPECT_EQ(cwd.EntryCount(), 1u);
}

TEST(StandaloneRender, SynthPlaysTheDemoMelodyOnEveryChannel) {
    TempFolder cwd;
    const ProgramRun run = RunProgram("synth", {}, cwd);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Tone Voice standalone: wrote Tone Voice_standalone.wav (48000 Hz, 2 ch, 1.60 s)\n");
    const std::string wav = ReadFile(cwd / "Tone Voice_standalone.wav");
    // Four stretches of 19200 frames, 0.4 s each, make up the 1.60 s that the program prints.
    constexpr uint32_t kFrames = 4 * 19200;
    ASSERT_EQ(wav.size(), 44u + kFrames * 4);
    EXPECT_EQ(wav.substr(0, 44), Header(48000, 2, kFrames));
    size_t differing = 0;
    for (size_t frame = 0; frame < kFrames; ++frame)
        differing += Sample(wav, 2 * frame) != Sample(wav, 2 * frame + 1);
    // The differences are counted and checked once, so a wrong channel gives one failure and not
    // tens of thousands.
    EXPECT_EQ(differing, 0u);
    // Middle C at velocity 0.9; the knob's 0.5 of 0 to 1 is unity gain.
    const double freq = 440.0 * std::pow(2.0, -9.0 / 12.0);
    // All four frames lie in the first stretch of 19200 frames, the last one at its very end,
    // where an error in the pitch has added up the most.
    for (size_t frame : {0, 10, 1000, 19199}) {
        SCOPED_TRACE(frame);
        // The phase moves on before the sample is taken, so frame 0 is already one step into the
        // sine and not silent.
        const double phase = std::fmod(freq * static_cast<double>(frame + 1) / 48000.0, 1.0);
        EXPECT_NEAR(Sample(wav, 2 * frame),
                    Truncated16(static_cast<float>(std::sin(6.283185307179586 * phase) * 0.9)), 3);
    }
}

TEST(StandaloneRender, SynthTakesRateAndChannelsFromItsInputButNotItsSamples) {
    TempFolder cwd;
    // Four silent mono frames: the output must still have the full length of 4 * 8820 frames,
    // which is 1.6 s at 22050 Hz, and the sample checked at the end must not be zero.
    cwd.Write("in.wav", Riff(Fmt(1, 1, 22050, 16) + Chunk("data", Shorts({0, 0, 0, 0}))));
    const ProgramRun run = RunProgram("synth", {"in.wav", "out.wav"}, cwd);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Tone Voice standalone: wrote out.wav (22050 Hz, 1 ch, 1.60 s)\n");
    const std::string wav = ReadFile(cwd / "out.wav");
    ASSERT_EQ(wav.size(), 44u + 4 * 8820 * 2);
    EXPECT_NE(Sample(wav, 100), 0);
}

TEST(StandaloneRender, MonoEffectRendersOnItsOneOutput) {
    TempFolder cwd;
    const ProgramRun run = RunProgram("sliced", {}, cwd);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Sliced Panel standalone: wrote Sliced Panel_standalone.wav (48000 Hz, 1 ch, 1.00 s)\n");
    const std::string wav = ReadFile(cwd / "Sliced Panel_standalone.wav");
    ASSERT_EQ(wav.size(), 44u + 48000 * 2);
    const double sine = 0.5 * std::sin(6.283185307179586 * 440.0 * 30 / 48000.0);
    // With one channel the sample index is the frame number itself, without the factor of two used
    // for stereo. The expected value is the plain sine, at unity gain.
    EXPECT_NEAR(Sample(wav, 30), Truncated16(static_cast<float>(sine)), 1);
}

TEST(StandaloneRender, WithoutParametersOrOutputsTheSineIsStereoAtUnityGain) {
    TempFolder cwd;
    const ProgramRun run = RunProgram("bare", {}, cwd);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Bare standalone: wrote Bare_standalone.wav (48000 Hz, 2 ch, 1.00 s)\n");
    const std::string wav = ReadFile(cwd / "Bare_standalone.wav");
    ASSERT_EQ(wav.size(), 44u + 48000 * 4);
    const double sine = 0.5 * std::sin(6.283185307179586 * 440.0 * 77 / 48000.0);
    // Index 2 * 77 + 1 is the right sample of frame 77, so this also shows that the second channel
    // is filled. The sine is in its negative half there.
    EXPECT_NEAR(Sample(wav, 2 * 77 + 1), Truncated16(static_cast<float>(sine)), 1);
}

// Built without QV_EDITOR_HAS_X11 the editor is the stub, whose offscreen
// render fails; nothing is rendered to WAV in this mode.
TEST(StandaloneRender, ScreenshotModeReportsTheStubEditorsFailure) {
    TempFolder cwd;
    // The fifth argument is left out, but the fourth sets QV_EDITOR_SCREENSHOT, which makes the
    // program render its editor to that path instead of audio.
    const ProgramRun run = RunProgram("effect", {}, cwd, std::string("shot.png"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Half Gain editor screenshot: FAILED -> shot.png\n");
    EXPECT_FALSE(std::filesystem::exists(cwd / "Half Gain_standalone.wav"));
}

TEST(StandaloneRender, HostileNameIsPrintedAsTextAndMadeSafeForTheFileName) {
    // The literal is split where a letter that is also a hex digit follows an escape: written in
    // one piece, "\xAFc" would be read as a single, longer escape.
    const std::string name = "Evil \"Q\" \\ \xC3\x9Cn\xC3\xAF"
                             "c\xC3\xB8"
                             "d\xC3\xA9 100% @@FEATURES@@ */ end\\";
    // The file name comes from the same function that the project code offers for plug-in file
    // names, so the program compiled from the fixture must arrive at the same result.
    const std::string file = qv::plugin::FileNameElement(name) + "_standalone.wav";
    TempFolder cwd;
    // The screenshot variable is set here, but to an empty text, and the run still has to render
    // the WAV file.
    const ProgramRun run = RunProgram("hostile", {}, cwd, std::string());
    ASSERT_EQ(run.status, 0) << run.err;
    // The output must repeat the name byte for byte: quotes, backslashes, the percent sign, the
    // "@@FEATURES@@" mark and the end of a C comment all come through the generated source
    // unchanged.
    EXPECT_EQ(run.out, name + " standalone: wrote " + file + " (48000 Hz, 2 ch, 1.00 s)\n");
    EXPECT_EQ(ReadFile(cwd / file).size(), 44u + 48000 * 4);
}

} // namespace
