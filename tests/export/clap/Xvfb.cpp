/*
 * Starts an Xvfb child process and learns from it which display it took. The constructor spawns it
 * with a pipe's write end as descriptor 3, then collects digits until a newline, the end of the
 * pipe or ten seconds of silence. The destructor stops the child and reaps it.
 */
#include "tests/export/clap/Xvfb.h"

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qv::test {

// The server reports its display number on a pipe (its descriptor 3).
Xvfb::Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    // Keeps the read end out of the child. The flag does not pass to a dup2 copy, so descriptor 3
    // survives exec even if the read end had that number here.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    // Its output goes nowhere: a test that dies leaves nothing holding the
    // test runner's pipe open.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char program[] = "Xvfb";
    char displayFd[] = "-displayfd";
    char three[] = "3";
    char noListen[] = "-nolisten";
    char tcp[] = "tcp";
    char screen[] = "-screen";
    char zero[] = "0";
    char size[] = "800x600x24";
    char* argv[] = {program, displayFd, three, noListen, tcp, screen, zero, size, nullptr};
    // A failed spawn may leave any value in pid_; zero makes the loop below and the destructor
    // skip the child.
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    // With this copy still open, read would never see the end of the pipe after the child exits,
    // and the loop would wait out its timeout.
    close(fds[1]);
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    while (pid_ && poll(&ready, 1, 10000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    // The digits 9 and 9 become ":99".
    if (!number.empty()) display_ = ":" + number;
}

Xvfb::~Xvfb() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Without the wait the ended child would stay a zombie until the test process exits.
        waitpid(pid_, nullptr, 0);
    }
}

} // namespace qv::test
