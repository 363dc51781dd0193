#include "tests/export/clap/ClapTestHost.h"

#include <algorithm>
#include <cstring>

#include <dlfcn.h>

namespace qv::test {

ClapModule::ClapModule(const std::string& path) {
    // In a real host the editor's libraries are loaded already and stay;
    // unloading pixman with the plug-in would leak its static data.
    static void* const platformLibraries[] = {
        dlopen("libcairo.so.2", RTLD_NOW | RTLD_NODELETE),
        dlopen("libX11.so.6", RTLD_NOW | RTLD_NODELETE),
    };
    (void)platformLibraries;
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* reason = dlerror();
        error_ = reason ? reason : "dlopen failed";
        return;
    }
    entry_ = static_cast<const clap_plugin_entry_t*>(dlsym(handle_, "clap_entry"));
    if (!entry_) error_ = "no clap_entry symbol";
}

ClapModule::~ClapModule() {
    if (handle_) dlclose(handle_);
}

ClapTestHost::ClapTestHost() {
    host_.clap_version = CLAP_VERSION;
    host_.host_data = this;
    host_.name = "Quorvel test host";
    host_.vendor = "Quorvel";
    host_.url = "";
    host_.version = "1.0.0";
    host_.get_extension = GetExtension;
    host_.request_restart = [](const clap_host_t*) {};
    host_.request_process = [](const clap_host_t*) {};
    host_.request_callback = [](const clap_host_t*) {};
    params_.rescan = [](const clap_host_t*, clap_param_rescan_flags) {};
    params_.clear = [](const clap_host_t*, clap_id, clap_param_clear_flags) {};
    params_.request_flush = RequestFlush;
}

const void* ClapTestHost::GetExtension(const clap_host_t* host, const char* id) {
    auto* self = static_cast<ClapTestHost*>(host->host_data);
    return std::strcmp(id, CLAP_EXT_PARAMS) == 0 ? &self->params_ : nullptr;
}

void ClapTestHost::RequestFlush(const clap_host_t* host) {
    static_cast<ClapTestHost*>(host->host_data)->flushRequests_.fetch_add(1);
}

ClapInputEvents::ClapInputEvents() {
    events_.ctx = this;
    events_.size = Size;
    events_.get = Get;
}

void ClapInputEvents::AddParamValue(clap_id id, double value) {
    clap_event_param_value_t event{};
    event.header = {sizeof event, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = id;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&event);
    stored_.emplace_back(bytes, bytes + sizeof event);
}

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
    if (self->params.size() + self->others >= self->capacity_) return false;
    if (self->onPush) self->onPush();
    if (event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_PARAM_VALUE &&
        event->size >= sizeof(clap_event_param_value_t)) {
        self->params.push_back(*reinterpret_cast<const clap_event_param_value_t*>(event));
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
    self->bytes.append(static_cast<const char*>(buffer), taken);
    return static_cast<int64_t>(taken);
}

ClapInputStream::ClapInputStream(std::string bytes, size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {
    stream_.ctx = this;
    stream_.read = Read;
}

int64_t ClapInputStream::Read(const clap_istream_t* stream, void* buffer, uint64_t size) {
    auto* self = static_cast<ClapInputStream*>(stream->ctx);
    const size_t left = self->bytes_.size() - self->position_;
    const size_t taken = std::min<uint64_t>({size, left, self->chunk_});
    std::memcpy(buffer, self->bytes_.data() + self->position_, taken);
    self->position_ += taken;
    return static_cast<int64_t>(taken);
}

} // namespace qv::test
