#include "app/CMakeConfigure.h"

#include <QDir>
#include <gtest/gtest.h>

#include "tests/app/LaunchFixture.h"

namespace qv::designer::test {
namespace {

TEST(CMakeFailureLineTest, FirstErrorLineElseFirstNonEmptyLine) {
    struct Case {
        const char* name;
        const char* output;
        const char* line;
    };
    // The "any case" row passes over "first" because "ERRORS: 2" matches whatever its case, and
    // the line comes back trimmed. Output with nothing but white space gives the fixed text
    // instead of an empty message.
    constexpr Case kCases[] = {
        {"error wins", "  Preset noise  \n\nCMake Error at CMakeLists.txt:3 (project):\r\nmore",
         "CMake Error at CMakeLists.txt:3 (project):"},
        {"any case", "first\n  ERRORS: 2  ", "ERRORS: 2"},
        {"first non-empty", "\n \n  Could not find preset  \nsecond", "Could not find preset"},
        {"blank", " \n\t\n", "CMake configure failed"},
        {"empty", "", "CMake configure failed"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CMakeFailureLine(QString::fromUtf8(c.output)), QString::fromUtf8(c.line));
    }
}

class CMakeConfigureTest : public LaunchTest {};

TEST_F(CMakeConfigureTest, CMakeBesideTheApplicationIsFoundUpToTheFifthAncestor) {
    struct Case {
        const char* name;
        const char* cmake;
        bool found;
    };
    // Counting up from app, a6 is the first ancestor and a2 the fifth, so a1 is one too far. The
    // suffixed program lies at a3, within reach, and is passed over for its name alone.
    constexpr Case kCases[] = {
        {"own", "t/a1/a2/a3/a4/a5/a6/app/tools/cmake/bin/cmake", true},
        {"fifth", "t/a1/a2/tools/cmake/bin/cmake", true},
        {"sixth", "t/a1/tools/cmake/bin/cmake", false},
        {"suffixed", "t/a1/a2/a3/tools/cmake/bin/cmake.exe", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A program left from the row before would still be found: the one at a2 would break the
        // "sixth" row, which expects none.
        QDir(Path("t")).removeRecursively();
        QDir().mkpath(Path("t/a1/a2/a3/a4/a5/a6/app"));
        env->app = Path("t/a1/a2/a3/a4/a5/a6/app");
        WriteProgram(c.cmake);
        EXPECT_EQ(FindCMake(), c.found ? QDir::cleanPath(Path(c.cmake)) : QString());
    }
    // Where the install tree has a top (on Windows), nothing above it is tried.
    struct Limited {
        const char* cmake;
        bool found;
    };
    constexpr Limited kLimited[] = {
        {"t/a1/a2/a3/a4/a5/a6/app/tools/cmake/bin/cmake", true},
        {"t/a1/a2/a3/a4/a5/a6/tools/cmake/bin/cmake", true},
        {"t/a1/a2/a3/a4/a5/tools/cmake/bin/cmake", false},
    };
    // With the top at a6, the folder a5 is refused although it is only the second ancestor of app.
    env->installTop = Path("t/a1/a2/a3/a4/a5/a6");
    for (const Limited& c : kLimited) {
        SCOPED_TRACE(c.cmake);
        QDir(Path("t")).removeRecursively();
        QDir().mkpath(Path("t/a1/a2/a3/a4/a5/a6/app"));
        WriteProgram(c.cmake);
        EXPECT_EQ(FindCMake(), c.found ? QDir::cleanPath(Path(c.cmake)) : QString());
    }
    env->installTop.clear();
    QDir(Path("t")).removeRecursively();
    // Then the search path, then the fixed places.
    env->fixedCMake = {Path("missing/cmake"), Path("fixed/cmake")};
    WriteProgram("fixed/cmake");
    EXPECT_EQ(FindCMake(), Path("fixed/cmake"));
    // The fixed program stays in place, so this shows that the search path goes first.
    WriteProgram("bin/cmake");
    EXPECT_EQ(FindCMake(), Path("bin/cmake"));
}

TEST_F(CMakeConfigureTest, RunsThePresetInTheFolder) {
    WriteProgram("bin/cmake", "pwd > '" + Path("records/cwd") + "'");
    QDir().mkpath(Path("project"));
    // A successful run must leave the caller's error text alone.
    QString error = "untouched";
    EXPECT_TRUE(RunCMakeConfigure(Path("project"), "vs2026-x64", &error));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(Runs("cmake"), QStringList({"[--preset][vs2026-x64]"}));
    EXPECT_EQ(QString::fromStdString(qv::test::ReadFile(Path("records/cwd").toStdString())).trimmed(),
              Path("project"));
}

TEST_F(CMakeConfigureTest, FailuresSayWhyAndKeepCMakesOutput) {
    QDir().mkpath(Path("project"));
    QString error;
    QString output;
    EXPECT_FALSE(RunCMakeConfigure(Path("project"), "xcode", &error, &output));
    EXPECT_EQ(error, "CMake not found");
    // An empty search path finds nothing, not what the process's PATH holds.
    env->searchPath.clear();
    EXPECT_EQ(FindCMake(), QString());
    env->searchPath = {Path("bin")};

    // This file lies beside the application, so it is found but cannot be started, which gives a
    // different error from finding none.
    Write("app/tools/cmake/bin/cmake", "not a program");
    EXPECT_FALSE(RunCMakeConfigure(Path("project"), "xcode", &error, &output));
    EXPECT_EQ(error, "could not start CMake");
    // Left in place, it would be found ahead of bin/cmake below.
    QFile::remove(Path("app/tools/cmake/bin/cmake"));

    WriteProgram("bin/cmake",
                 "echo 'Preset xcode'; echo 'noise' >&2; echo 'CMake Error: no Xcode' >&2; exit 1");
    EXPECT_FALSE(RunCMakeConfigure(Path("project"), "xcode", &error, &output));
    EXPECT_EQ(error, "CMake Error: no Xcode");
    // Standard error comes before standard output here, although the script echoes the preset line
    // first.
    EXPECT_EQ(output, "noise\nCMake Error: no Xcode\nPreset xcode\n");

    // The script kills itself with a signal, so there is no normal exit code to go by, and the run
    // must still count as failed.
    WriteProgram("bin/cmake", "echo 'only stdout'; kill -SEGV $$");
    EXPECT_FALSE(RunCMakeConfigure(Path("project"), "xcode", &error, &output));
    EXPECT_EQ(error, "only stdout");
}

} // namespace
} // namespace qv::designer::test
