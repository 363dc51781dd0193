#pragma once

// An X server of the test's own (Xvfb, which scripts/install-deps.sh
// installs), started on a free display number and stopped with the object.

#include <string>

#include <sys/types.h>

namespace qv::test {

class Xvfb {
public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":<number>", or empty when the server did not start.
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = 0;
    std::string display_;
};

} // namespace qv::test
