/*
 * Checks how arguments are quoted for cmd and how the extension check lists, asks, installs and
 * remembers. Small shell scripts take the place of the code tool and the editor, and the fixture
 * records the arguments each was started with. A run lists the installed extensions, compares them
 * with the required ones, asks about those missing, installs them one by one and stores its
 * outcome in the settings. The scripts and the prompt's answer have to be in place before Run.
 */
#include "app/VsCodeExtensionCheck.h"

#include <QSettings>
#include <gtest/gtest.h>

#include "tests/app/LaunchFixture.h"

namespace qv::designer::test {
namespace {

TEST(CmdCommandLineTest, QuotesEveryArgumentAndEscapesWhatCmdActsOn) {
    struct Case {
        const char* name;
        QStringList arguments;
        const char* line;
    };
    const Case kCases[] = {
        {"plain",
         {"C:/Code/bin/code.cmd", "--list-extensions"},
         R"(^"C:/Code/bin/code.cmd^" ^"--list-extensions^")"},
        {"spaces", {"C:/Program Files/code.cmd"}, R"(^"C:/Program Files/code.cmd^")"},
        {"operators", {"a&b|c>d<e^f(g)h%PATH%!x!"}, R"(^"a^&b^|c^>d^<e^^f^(g^)h^%PATH^%^!x^!^")"},
        {"quote", {R"(say "hi")"}, R"(^"say \^"hi\^"^")"},
        {"trailing backslash", {R"(C:\dir\)"}, R"(^"C:\dir\\^")"},
        {"empty", {""}, R"(^"^")"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CmdCommandLine(c.arguments), QString::fromUtf8(c.line));
    }
}

class VsCodeExtensionCheckTest : public LaunchTest {
protected:
    // A code tool that lists what the test says and fails the installs of
    // the ids it is told to.
    void WriteCodeTool(const QString& listed, const QString& failing = "none") {
        WriteProgram("bin/code", "case \"$1\" in --list-extensions) printf '" + listed +
                                     "';; --install-extension) [ \"$2\" = '" + failing +
                                     "' ] && exit 3;; esac; exit 0");
    }
    // Each call builds a new check, so only the settings can carry anything from one run to the
    // next.
    void Run(VsCodeToolLimits limits = {}) {
        VsCodeExtensionCheck(
            prompt, [this](const QString& text) { host.SetStatus(text); }, limits)
            .Run(Path("Code/Code.exe"));
    }
    // A key that was never written gives an invalid value, which the tests tell apart from a
    // stored false.
    static QVariant Setting(const char* key) { return QSettings("Quorvel", "Designer").value(key); }
};

TEST_F(VsCodeExtensionCheckTest, InstalledSetIgnoresCaseAndCarriageReturns) {
    // Upper case, spaces around an id, carriage returns and an empty line are all mixed in, and
    // still none of the three counts as missing.
    WriteCodeTool(R"(MS-VSCODE.CMAKE-TOOLS\r\n  ms-vscode.cpptools \r\n\r\nvadimcn.vscode-lldb\r\n)");
    Run();
    EXPECT_EQ(Runs("code"), QStringList({"[--list-extensions]"}));
    EXPECT_TRUE(prompt.extensionQuestions.isEmpty());
    EXPECT_EQ(Setting(kExtensionsCheckedKey), true);
}

TEST_F(VsCodeExtensionCheckTest, AsksForTheMissingOnesInTableOrder) {
    WriteCodeTool(R"(ms-vscode.cpptools\n)");
    Run();
    EXPECT_EQ(prompt.extensionQuestions,
              QStringList({"Visual Studio Code extensions",
                           "Visual Studio Code is missing extensions needed for audio plugin development:\n\n"
                           "• CMake Tools (ms-vscode.cmake-tools) - essential\n"
                           "• CodeLLDB (vadimcn.vscode-lldb)\n\nInstall them now?"}));
    // Skipped: nothing installed, nothing remembered.
    EXPECT_EQ(Runs("code").size(), 1);
    EXPECT_FALSE(Setting(kExtensionsCheckedKey).isValid());
    EXPECT_FALSE(Setting(kExtensionsDismissedKey).isValid());
}

TEST_F(VsCodeExtensionCheckTest, DontAskAgainSkipsEveryLaterCheck) {
    WriteCodeTool("");
    prompt.extensionsAnswer = LaunchPrompt::ExtensionsAnswer::DontAskAgain;
    Run();
    EXPECT_EQ(Setting(kExtensionsDismissedKey), true);
    Run();
    // The second run ends before the tool is even started to list. The question list holds a title
    // and a text for each question, so 2 entries mean that it was asked once.
    EXPECT_EQ(Runs("code").size(), 1);
    EXPECT_EQ(prompt.extensionQuestions.size(), 2);
}

TEST_F(VsCodeExtensionCheckTest, InstallAllInstallsEachMissingOneWithProgress) {
    // The output has no line end after its only id, and that last line must count too.
    WriteCodeTool("ms-vscode.cpptools");
    prompt.extensionsAnswer = LaunchPrompt::ExtensionsAnswer::InstallAll;
    Run();
    EXPECT_EQ(Runs("code"),
              QStringList({"[--list-extensions]", "[--install-extension][ms-vscode.cmake-tools]",
                           "[--install-extension][vadimcn.vscode-lldb]"}));
    // The number is the count of installs already finished. It goes 0, 1 and then 2 with an empty
    // text, which fills the bar of 2 steps before it closes.
    EXPECT_EQ(prompt.progress, QStringList({"begin Installing VS Code extensions 2",
                                            "0 Installing CMake Tools (ms-vscode.cmake-tools)...",
                                            "1 Installing CodeLLDB (vadimcn.vscode-lldb)...", "2 ", "end"}));
    EXPECT_TRUE(prompt.warnings.isEmpty());
    EXPECT_EQ(Setting(kExtensionsCheckedKey), true);
    EXPECT_EQ(host.LastStatus(), "Installed VS Code extensions for audio plugin development");
}

TEST_F(VsCodeExtensionCheckTest, AFailedInstallIsReportedAndNothingRemembered) {
    WriteCodeTool(R"(ms-vscode.cmake-tools\nvadimcn.vscode-lldb\n)", "ms-vscode.cpptools");
    prompt.extensionsAnswer = LaunchPrompt::ExtensionsAnswer::InstallAll;
    Run();
    EXPECT_EQ(
        prompt.warnings,
        QStringList({"Visual Studio Code extensions",
                     "Could not install: ms-vscode.cpptools\n\nVS Code will still open; it may prompt you to "
                     "install the recommended extensions from the workspace.",
                     ""}));
    // With nothing stored, a later run is not held back by this failed one.
    EXPECT_FALSE(Setting(kExtensionsCheckedKey).isValid());
    EXPECT_TRUE(host.statuses.isEmpty());
}

TEST_F(VsCodeExtensionCheckTest, AHangingInstallIsKilledAndCountedAsFailed) {
    // "exec" replaces the shell with sleep, so killing the started process ends the sleep itself
    // and leaves no child running.
    WriteProgram("bin/code",
                 "case \"$1\" in --list-extensions) printf 'ms-vscode.cmake-tools\\nms-vscode.cpptools\\n';; "
                 "*) exec sleep 60;; esac");
    prompt.extensionsAnswer = LaunchPrompt::ExtensionsAnswer::InstallAll;
    VsCodeToolLimits limits;
    // Only the time for installs is shortened. The listing keeps its default, so a slow start of
    // the script cannot fail that step.
    limits.installMs = 100;
    Run(limits);
    ASSERT_EQ(prompt.warnings.size(), 3);
    EXPECT_TRUE(prompt.warnings[1].startsWith("Could not install: vadimcn.vscode-lldb\n"))
        << prompt.warnings[1].toStdString();
    EXPECT_FALSE(Setting(kExtensionsCheckedKey).isValid());
}

TEST_F(VsCodeExtensionCheckTest, AToolThatCannotStartCountsAsFailed) {
    // Listed by the editor itself, which then cannot run the installs.
    const QString editor =
        WriteProgram("Code/Code.exe", "[ \"$1\" = --list-extensions ] || exit 0; rm -f \"$0\"");
    prompt.extensionsAnswer = LaunchPrompt::ExtensionsAnswer::InstallAll;
    VsCodeExtensionCheck(prompt, {}, {}).Run(editor);
    ASSERT_EQ(prompt.warnings.size(), 3);
    EXPECT_TRUE(prompt.warnings[1].startsWith("Could not install: ms-vscode.cmake-tools, ms-vscode.cpptools, "
                                              "vadimcn.vscode-lldb"));
}

TEST_F(VsCodeExtensionCheckTest, ACmdToolBesideTheEditorRunsThroughComSpec) {
    // This program prints nothing, so the extensions count as missing. The prompt's default answer
    // skips the installs, which leaves the listing as the only run.
    env->variables["ComSpec"] = WriteProgram("bin/interpreter");
    WriteProgram("Code/bin/code.cmd");
    Run();
    // A .cmd file is a script for the command interpreter, so the interpreter is started with /c
    // and the tool's path comes as its argument.
    EXPECT_EQ(Runs("interpreter"),
              QStringList({"[/c][" + Path("Code/bin/code.cmd") + "][--list-extensions]"}));
}

TEST_F(VsCodeExtensionCheckTest, WithoutAToolTheEditorItselfIsAskedAndWithNeitherNothingRuns) {
    WriteProgram("Code/Code.exe",
                 "echo ms-vscode.cmake-tools; echo ms-vscode.cpptools; echo vadimcn.vscode-lldb");
    Run();
    EXPECT_EQ(Runs("Code.exe"), QStringList({"[--list-extensions]"}));
    // An empty editor path leaves no program to ask, so the count of runs stays at 1.
    VsCodeExtensionCheck(prompt, {}, {}).Run(QString());
    EXPECT_EQ(Runs("Code.exe").size(), 1);
}

} // namespace
} // namespace qv::designer::test
