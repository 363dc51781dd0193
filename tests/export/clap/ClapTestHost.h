#pragma once

// A small CLAP host for the tests: loads a .clap module, offers a host with
// the parameters extension (and, when asked, an event loop), and keeps event
// lists and state streams in memory.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <clap/clap.h>

namespace qv::test {

// A loaded .clap module and its entry.
class ClapModule {
public:
    explicit ClapModule(const std::string& path);
    ~ClapModule();
    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;

    const clap_plugin_entry_t* Entry() const { return entry_; }
    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    const clap_plugin_entry_t* entry_ = nullptr;
    std::string error_;
};

// The host's main thread is the thread that makes it. With an event loop the
// host offers timer-support and posix-fd-support, served by Pump on that
// thread.
class ClapTestHost {
public:
    explicit ClapTestHost(bool eventLoop = false);
    const clap_host_t* Host() const { return &host_; }
    int FlushRequests() const { return flushRequests_.load(); }
    // Host calls made from another thread than the main one.
    int OffMainThreadCalls() const { return offMainThread_.load(); }
    size_t WatchedFds() const { return fds_.size(); }
    size_t Timers() const { return timers_.size(); }
    uint32_t TimerPeriodMs() const { return timers_.empty() ? 0 : timers_.front().periodMs; }

    // The plug-in whose descriptors and timers Pump serves.
    void Serve(const clap_plugin_t* plugin) { plugin_ = plugin; }
    // Waits up to maxWaitMs for a watched descriptor or a due timer and calls
    // the plug-in for each; without any, only waits.
    void Pump(int maxWaitMs);

private:
    struct Timer {
        clap_id id;
        uint32_t periodMs;
        std::chrono::steady_clock::time_point due;
    };

    static const void* GetExtension(const clap_host_t* host, const char* id);
    static void RequestFlush(const clap_host_t* host);
    static bool RegisterFd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    static bool ModifyFd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    static bool UnregisterFd(const clap_host_t* host, int fd);
    static bool RegisterTimer(const clap_host_t* host, uint32_t periodMs, clap_id* id);
    static bool UnregisterTimer(const clap_host_t* host, clap_id id);
    static ClapTestHost& Of(const clap_host_t* host);

    clap_host_t host_{};
    clap_host_params_t params_{};
    clap_host_posix_fd_support_t fdSupport_{};
    clap_host_timer_support_t timerSupport_{};
    bool eventLoop_ = false;
    std::thread::id mainThread_;
    std::atomic<int> flushRequests_{0};
    std::atomic<int> offMainThread_{0};
    const clap_plugin_t* plugin_ = nullptr;
    std::vector<int> fds_;
    std::vector<Timer> timers_;
    clap_id nextTimer_ = 1;
};

// Events handed to the plug-in, in order.
class ClapInputEvents {
public:
    ClapInputEvents();
    void AddParamValue(clap_id id, double value);
    void AddNote(uint16_t type, int16_t key, double velocity, int16_t channel = 0);
    const clap_input_events_t* Events() const { return &events_; }

private:
    static uint32_t Size(const clap_input_events_t* list);
    static const clap_event_header_t* Get(const clap_input_events_t* list, uint32_t index);

    clap_input_events_t events_{};
    std::vector<std::vector<unsigned char>> stored_;
};

// Parameter-value events the plug-in sends; refuses the rest after capacity.
class ClapOutputEvents {
public:
    explicit ClapOutputEvents(size_t capacity = 64);
    const clap_output_events_t* Events() const { return &events_; }
    std::vector<clap_event_param_value_t> params;
    size_t others = 0;
    // Every parameter event in order: 'B' gesture begin, 'V' value, 'E'
    // gesture end, each followed by the parameter id.
    std::string sequence;
    // Runs as each event is pushed, before the plug-in hears back.
    std::function<void()> onPush;

private:
    static bool TryPush(const clap_output_events_t* list, const clap_event_header_t* event);

    clap_output_events_t events_{};
    size_t capacity_;
};

// Two channels of 32-bit output, zeroed, that blocks of `frames` samples are
// processed into.
class ClapStereoOutput {
public:
    explicit ClapStereoOutput(uint32_t frames);
    ClapStereoOutput(const ClapStereoOutput&) = delete;
    ClapStereoOutput& operator=(const ClapStereoOutput&) = delete;
    clap_process_status Process(const clap_plugin_t* plugin, const clap_input_events_t* in,
                                const clap_output_events_t* out);
    std::vector<float> left;
    std::vector<float> right;

private:
    float* channels_[2];
    clap_audio_buffer_t output_{};
};

// Streams over a string; the input stream hands out at most chunk bytes a
// read, as a host may.
class ClapOutputStream {
public:
    ClapOutputStream();
    const clap_ostream_t* Stream() const { return &stream_; }
    std::string bytes;

private:
    static int64_t Write(const clap_ostream_t* stream, const void* buffer, uint64_t size);
    clap_ostream_t stream_{};
};

class ClapInputStream {
public:
    ClapInputStream(std::string bytes, size_t chunk);
    const clap_istream_t* Stream() const { return &stream_; }

private:
    static int64_t Read(const clap_istream_t* stream, void* buffer, uint64_t size);
    clap_istream_t stream_{};
    std::string bytes_;
    size_t chunk_;
    size_t position_ = 0;
};

} // namespace qv::test
