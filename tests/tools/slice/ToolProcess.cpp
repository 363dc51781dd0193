/*
 * Runs the slice tool as a child process for tests and paints the RGBA sheets it can be fed.
 * RunTool sends the child's output streams to files, waits for it to exit, then reads both files
 * back, so a large output cannot block on a full pipe. A Sheet starts fully transparent, is
 * painted by chained Fill calls and is written out by Save.
 */
#include "tests/tools/slice/ToolProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace qv::slice::test {

ToolRun RunTool(const std::vector<std::string>& args) {
    TempDir streams;
    const std::string outPath = streams / "stdout";
    const std::string errPath = streams / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<std::string> argvText{QV_UI_SLICE_PATH};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into argvText, which must not grow or change from here until the spawn.
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);

    ToolRun run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, QV_UI_SLICE_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start the tool");
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    // A child killed by a signal reports 128 plus its number, as shells do: signal 11 gives 139.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = qv::test::ReadFile(outPath);
    run.err = qv::test::ReadFile(errPath);
    return run;
}

Sheet::Sheet(int32_t width, int32_t height) {
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
}

Sheet& Sheet::Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rgba) {
    for (int32_t py = y; py < y + h; ++py) {
        for (int32_t px = x; px < x + w; ++px) {
            // Nothing clips the rectangle, so it must lie within the sheet.
            uint8_t* p = &image.rgba[(static_cast<size_t>(py) * static_cast<size_t>(image.width) + px) * 4];
            // Red is the top byte: 0x2040C0FF stores 0x20, 0x40, 0xC0 and alpha 0xFF.
            p[0] = static_cast<uint8_t>(rgba >> 24);
            p[1] = static_cast<uint8_t>(rgba >> 16);
            p[2] = static_cast<uint8_t>(rgba >> 8);
            p[3] = static_cast<uint8_t>(rgba);
        }
    }
    return *this;
}

void Sheet::Save(const std::string& path) const {
    if (!WritePng(path, image.rgba.data(), image.width, image.height))
        throw std::runtime_error("cannot write " + path);
}

} // namespace qv::slice::test
