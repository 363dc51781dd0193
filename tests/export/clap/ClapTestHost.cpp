/*
 * Plays the host's side of CLAP for tests: it loads a module, answers the plug-in's callbacks and
 * supplies event lists, state streams and audio buffers. Callbacks are plain C functions, so each
 * helper stores its own address in the C struct it exposes and the static function casts it back;
 * a helper must therefore stay where it is while a plug-in holds that struct. Descriptors and
 * timers that a plug-in registers are kept in the host and served when a test calls Pump, which
 * calls back into the plug-in.
 */
#include "tests/export/clap/ClapTestHost.h"

#include <algorithm>
#include <cstring>

#include <dlfcn.h>
#include <poll.h>

namespace qv::test {

// Does not throw: on failure it leaves entry_ unset and keeps the reason in error_, so callers
// have to check the entry before use.
ClapModule::ClapModule(const std::string& path) {
    // In a real host the editor's libraries are loaded already and stay;
    // unloading pixman with the plug-in would leak its static data.
    static void* const platformLibraries[] = {
        dlopen("libcairo.so.2", RTLD_NOW | RTLD_NODELETE),
        dlopen("libX11.so.6", RTLD_NOW | RTLD_NODELETE),
    };
    (void)platformLibraries;
    // RTLD_NOW makes unresolved symbols fail here, where the reason can be reported, instead of at
    // a later call. RTLD_LOCAL keeps the module's symbols from being used by libraries loaded
    // afterwards.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // dlerror may return null, and assigning that to a string would be undefined, hence the
        // fallback text.
        const char* reason = dlerror();
        error_ = reason ? reason : "dlopen failed";
        return;
    }
    // The symbol is a struct rather than a function, so its address is the entry itself. If it is
    // absent, the library stays open until the destructor.
    entry_ = static_cast<const clap_plugin_entry_t*>(dlsym(handle_, "clap_entry"));
    if (!entry_) error_ = "no clap_entry symbol";
}

// Pointers obtained through the entry must not be used after this.
ClapModule::~ClapModule() {
    if (handle_) dlclose(handle_);
}

// The constructing thread counts as the main thread, so build the host on the thread that is meant
// to drive the plug-in. With eventLoop false, descriptor and timer support are not offered.
ClapTestHost::ClapTestHost(bool eventLoop) : eventLoop_(eventLoop), mainThread_(std::this_thread::get_id()) {
    host_.clap_version = CLAP_VERSION;
    host_.host_data = this;
    host_.name = "Quorvel test host";
    host_.vendor = "Quorvel";
    host_.url = "";
    host_.version = "1.0.0";
    host_.get_extension = GetExtension;
    // The requests do nothing, but the pointers have to be set because a plug-in may call them
    // without checking.
    host_.request_restart = [](const clap_host_t*) {};
    host_.request_process = [](const clap_host_t*) {};
    host_.request_callback = [](const clap_host_t*) {};
    params_.rescan = [](const clap_host_t*, clap_param_rescan_flags) {};
    params_.clear = [](const clap_host_t*, clap_id, clap_param_clear_flags) {};
    params_.request_flush = RequestFlush;
    fdSupport_.register_fd = RegisterFd;
    fdSupport_.modify_fd = ModifyFd;
    fdSupport_.unregister_fd = UnregisterFd;
    timerSupport_.register_timer = RegisterTimer;
    timerSupport_.unregister_timer = UnregisterTimer;
}

// Finds the host object behind a callback and counts calls from other threads instead of failing,
// so a test can look at the number afterwards.
ClapTestHost& ClapTestHost::Of(const clap_host_t* host) {
    auto& self = *static_cast<ClapTestHost*>(host->host_data);
    if (std::this_thread::get_id() != self.mainThread_) self.offMainThread_.fetch_add(1);
    return self;
}

// Reads host_data directly rather than through Of, so asking for an extension from another thread
// is not counted.
const void* ClapTestHost::GetExtension(const clap_host_t* host, const char* id) {
    auto* self = static_cast<ClapTestHost*>(host->host_data);
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &self->params_;
    if (self->eventLoop_ && std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &self->fdSupport_;
    if (self->eventLoop_ && std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &self->timerSupport_;
    return nullptr;
}

void ClapTestHost::RequestFlush(const clap_host_t* host) { Of(host).flushRequests_.fetch_add(1); }

bool ClapTestHost::RegisterFd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags) {
    ClapTestHost& self = Of(host);
    // Refuses negative descriptors, ones not meant for reading, and duplicates. Pump waits just
    // for input, and a duplicate would be reported twice a round.
    if (fd < 0 || !(flags & CLAP_POSIX_FD_READ) ||
        std::find(self.fds_.begin(), self.fds_.end(), fd) != self.fds_.end())
        return false;
    self.fds_.push_back(fd);
    return true;
}

// Changes nothing and tells whether the descriptor is registered; Pump goes on waiting for input
// whatever the flags say.
bool ClapTestHost::ModifyFd(const clap_host_t* host, int fd, clap_posix_fd_flags_t /*flags*/) {
    ClapTestHost& self = Of(host);
    return std::find(self.fds_.begin(), self.fds_.end(), fd) != self.fds_.end();
}

bool ClapTestHost::UnregisterFd(const clap_host_t* host, int fd) {
    ClapTestHost& self = Of(host);
    const auto found = std::find(self.fds_.begin(), self.fds_.end(), fd);
    if (found == self.fds_.end()) return false;
    self.fds_.erase(found);
    return true;
}

// Refuses a null id pointer and a period of 0, which would be due at all times. Ids come from a
// running counter and are not reused after unregistering, and the first call is due one full
// period from now.
bool ClapTestHost::RegisterTimer(const clap_host_t* host, uint32_t periodMs, clap_id* id) {
    ClapTestHost& self = Of(host);
    if (!id || periodMs == 0) return false;
    *id = self.nextTimer_++;
    self.timers_.push_back({*id, periodMs, std::chrono::steady_clock::now() + std::chrono::milliseconds(periodMs)});
    return true;
}

bool ClapTestHost::UnregisterTimer(const clap_host_t* host, clap_id id) {
    ClapTestHost& self = Of(host);
    const auto found =
        std::find_if(self.timers_.begin(), self.timers_.end(), [&](const Timer& t) { return t.id == id; });
    if (found == self.timers_.end()) return false;
    self.timers_.erase(found);
    return true;
}

// Runs one round: waits for input or the earliest timer, at most maxWaitMs, then reports readable
// descriptors and after them the due timers. Without a plug-in it still waits but calls nobody.
void ClapTestHost::Pump(int maxWaitMs) {
    using Clock = std::chrono::steady_clock;
    const auto* onFd = plugin_ ? static_cast<const clap_plugin_posix_fd_support_t*>(
                                     plugin_->get_extension(plugin_, CLAP_EXT_POSIX_FD_SUPPORT))
                               : nullptr;
    const auto* onTimer = plugin_ ? static_cast<const clap_plugin_timer_support_t*>(
                                        plugin_->get_extension(plugin_, CLAP_EXT_TIMER_SUPPORT))
                                  : nullptr;
    auto wake = Clock::now() + std::chrono::milliseconds(maxWaitMs);
    // With maxWaitMs 50 and a timer due in 16 ms, the wait is cut to about 16 ms.
    for (const Timer& timer : timers_) wake = std::min(wake, timer.due);
    std::vector<pollfd> watched;
    for (int fd : fds_) watched.push_back({fd, POLLIN, 0});
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
    // A timer that is already overdue gives a negative wait, which poll would take as waiting
    // without end, so it is raised to 0.
    const int waitMs = static_cast<int>(std::max<long long>(0, wait));
    if (watched.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    } else if (poll(watched.data(), watched.size(), waitMs) > 0) {
        for (const pollfd& p : watched)
            if ((p.revents & POLLIN) && onFd) onFd->on_fd(plugin_, p.fd, CLAP_POSIX_FD_READ);
    }
    // Taken after the descriptor callbacks, so a timer that fell due while they ran is served in
    // this round.
    const auto now = Clock::now();
    // A copy: the plug-in may unregister from inside its callback.
    const std::vector<Timer> timers = timers_;
    for (const Timer& timer : timers) {
        if (timer.due > now) continue;
        // Looks the timer up by id in the live list, because a callback earlier in this round may
        // have removed it. The next due time counts from now, so missed periods are not made up: a
        // 10 ms timer that is 35 ms late fires once.
        for (Timer& t : timers_)
            if (t.id == timer.id) t.due = now + std::chrono::milliseconds(t.periodMs);
        // Comes after the new due time is set, so the plug-in is free to unregister the timer
        // here.
        if (onTimer) onTimer->on_timer(plugin_, timer.id);
    }
}

ClapInputEvents::ClapInputEvents() {
    events_.ctx = this;
    events_.size = Size;
    events_.get = Get;
}

void ClapInputEvents::AddParamValue(clap_id id, double value) {
    clap_event_param_value_t event{};
    // Time 0 places the event at the first sample of the block. The -1 fields below address the
    // parameter as a whole rather than a single note.
    event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = id;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&event);
    // Events are stored as raw bytes because parameter and note events differ in size but share
    // one list.
    stored_.emplace_back(bytes, bytes + sizeof event);
}

// Passes key, channel and velocity on unchecked, so tests can send values out of range. Note-on,
// note-off and choke share this struct and differ in type.
void ClapInputEvents::AddNote(uint16_t type, int16_t key, double velocity, int16_t channel) {
    clap_event_note_t event{};
    event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    event.note_id = -1;
    event.port_index = 0;
    event.channel = channel;
    event.key = key;
    event.velocity = velocity;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&event);
    stored_.emplace_back(bytes, bytes + sizeof event);
}

uint32_t ClapInputEvents::Size(const clap_input_events_t* list) {
    return static_cast<uint32_t>(static_cast<const ClapInputEvents*>(list->ctx)->stored_.size());
}

// Gives null past the end. The pointer refers to the stored bytes, so do not add events while a
// plug-in is reading the list.
const clap_event_header_t* ClapInputEvents::Get(const clap_input_events_t* list, uint32_t index) {
    const auto& stored = static_cast<const ClapInputEvents*>(list->ctx)->stored_;
    return index < stored.size() ? reinterpret_cast<const clap_event_header_t*>(stored[index].data())
                                 : nullptr;
}

ClapOutputEvents::ClapOutputEvents(size_t capacity) : capacity_(capacity) {
    events_.ctx = this;
    events_.try_push = TryPush;
}

bool ClapOutputEvents::TryPush(const clap_output_events_t* list, const clap_event_header_t* event) {
    auto* self = static_cast<ClapOutputEvents*>(list->ctx);
    // Parameter values and other events count together: with capacity 2 the third push is refused.
    // A refused event does not reach onPush and leaves no record.
    if (self->params.size() + self->others >= self->capacity_) return false;
    if (self->onPush) self->onPush();
    // The size is checked before the cast, so a truncated event is counted below instead of being
    // read beyond its end.
    if (event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_PARAM_VALUE &&
        event->size >= sizeof(clap_event_param_value_t)) {
        self->params.push_back(*reinterpret_cast<const clap_event_param_value_t*>(event));
        // The sequence keeps the order of events across kinds: a gesture on parameter 1 with one
        // change in it reads B1V1E1.
        self->sequence += 'V' + std::to_string(self->params.back().param_id);
    } else if (event->space_id == CLAP_CORE_EVENT_SPACE_ID &&
               (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == CLAP_EVENT_PARAM_GESTURE_END) &&
               event->size >= sizeof(clap_event_param_gesture_t)) {
        const auto* gesture = reinterpret_cast<const clap_event_param_gesture_t*>(event);
        self->sequence += (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? 'B' : 'E') + std::to_string(gesture->param_id);
        ++self->others;
    } else {
        ++self->others;
    }
    return true;
}

ClapOutputStream::ClapOutputStream() {
    stream_.ctx = this;
    stream_.write = Write;
}

int64_t ClapOutputStream::Write(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
    auto* self = static_cast<ClapOutputStream*>(stream->ctx);
    // Takes a few bytes at a time, so the plug-in has to retry.
    const size_t taken = std::min<uint64_t>(size, 5);
    // Saving 24 bytes therefore takes at least five writes, four of 5 bytes and one of 4.
    self->bytes.append(static_cast<const char*>(buffer), taken);
    return static_cast<int64_t>(taken);
}

ClapInputStream::ClapInputStream(std::string bytes, size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {
    stream_.ctx = this;
    stream_.read = Read;
}

// Returns the smallest of the request, the rest and the chunk size. Once all bytes are handed out
// that is 0, which CLAP defines as the end of the stream.
int64_t ClapInputStream::Read(const clap_istream_t* stream, void* buffer, uint64_t size) {
    auto* self = static_cast<ClapInputStream*>(stream->ctx);
    const size_t left = self->bytes_.size() - self->position_;
    const size_t taken = std::min<uint64_t>({size, left, self->chunk_});
    std::memcpy(buffer, self->bytes_.data() + self->position_, taken);
    self->position_ += taken;
    return static_cast<int64_t>(taken);
}

// The channel pointers are taken from the vectors here, so left and right must be declared before
// channels_ and must not be resized later.
ClapStereoOutput::ClapStereoOutput(uint32_t frames)
    : left(frames), right(frames), channels_{left.data(), right.data()} {
    output_.data32 = channels_;
    output_.channel_count = 2;
}

// The block length is the size given at construction. The buffers are reused without clearing, so
// samples of the previous block remain wherever the plug-in does not write.
clap_process_status ClapStereoOutput::Process(const clap_plugin_t* plugin, const clap_input_events_t* in,
                                              const clap_output_events_t* out) {
    clap_process_t process{};
    process.frames_count = static_cast<uint32_t>(left.size());
    process.audio_outputs = &output_;
    process.audio_outputs_count = 1;
    process.in_events = in;
    process.out_events = out;
    return plugin->process(plugin, &process);
}

} // namespace qv::test
