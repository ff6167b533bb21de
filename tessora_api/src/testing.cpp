// The hooks of tessora_api_testing.h: servers from documents, what a server holds, the call
// log, injected faults and the record of misuse. Each takes the stand-in's lock; none is logged.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "document.h"
#include "fields.h"
#include "registry.h"
#include "schema.h"
#include "status.h"
#include "tessora_api_testing.h"

using namespace tessora;

namespace {

// The text into a NUL-ended buffer of `size` bytes, cut to fit; its whole length.
int32_t copyOut(const std::string& text, char* buffer, int32_t size) {
    // A null buffer or a size of 0 asks for the length alone. "ABCDE" into 4 bytes leaves "ABC"
    // and answers 5, so an answer of size or more means the text was cut.
    if (buffer != nullptr && size > 0) {
        const size_t used = text.size() < static_cast<size_t>(size - 1)
                                ? text.size()
                                : static_cast<size_t>(size - 1);
        text.copy(buffer, used);
        buffer[used] = '\0';
    }
    return static_cast<int32_t>(text.size());
}

int32_t refuse(const std::string& message, char* error, int32_t size) {
    copyOut(message, error, size);
    return -1;
}

std::string storedText(const Value& value) {
    if (const std::string* text = std::get_if<std::string>(&value)) return *text;
    if (const double* real = std::get_if<double>(&value)) {
        char buffer[40];
        // Seventeen significant digits are enough for a double to be read back unchanged. The
        // longest finite result, with sign, point and an exponent such as e-308, takes 24
        // characters, well inside 40.
        std::snprintf(buffer, sizeof buffer, "%.17g", *real);
        return buffer;
    }
    // std::get throws when the value holds some other type, so a type added to Value needs a
    // branch above.
    return std::to_string(std::get<int32_t>(value));
}

bool readFile(const char* path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream content;
    content << file.rdbuf();
    text = content.str();
    // An empty file counts as read: inserting its empty buffer sets the fail bit of content, not
    // of file.
    return !file.bad();
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

}  // namespace

extern "C" {

void TessoraStandInReset(void) {
    std::lock_guard<std::mutex> guard(registry().lock);
    registry().reset();
}

int32_t TessoraStandInLoadServer(const char* node, const char* json, char* error, int32_t size) {
    if (node == nullptr || !isValidName(node)) {
        return refuse("node: empty, or holds blanks", error, size);
    }
    if (json == nullptr) return refuse("document: missing", error, size);
    std::lock_guard<std::mutex> guard(registry().lock);
    try {
        // The document is loaded before the map entry is looked up, as C++17 evaluates the right
        // side of an assignment first. A DocumentError therefore leaves an earlier server in place
        // and makes no empty entry. On success the earlier server is destroyed, so pointers to it
        // must not be kept across a load.
        registry().servers[fold(node)] = loadDocument(node, json);
    } catch (const DocumentError& fault) {
        return refuse(fault.what(), error, size);
    }
    copyOut(std::string(), error, size);
    return 0;
}

int32_t TessoraStandInLoadServerFile(const char* node, const char* path, char* error,
                                     int32_t size) {
    std::string text;
    if (path == nullptr || !readFile(path, text)) {
        return refuse(std::string(path == nullptr ? "(null)" : path) + ": cannot be read", error,
                      size);
    }
    // This function takes no lock itself: TessoraStandInLoadServer does, and a std::mutex must not
    // be locked twice by one thread.
    return TessoraStandInLoadServer(node, text.c_str(), error, size);
}

int32_t TessoraStandInSaveServerFile(const char* node, const char* path) {
    if (node == nullptr || path == nullptr) return -1;
    std::lock_guard<std::mutex> guard(registry().lock);
    Server* server = registry().byNode(node);
    // An unknown node returns before the file is opened, since opening it would already empty it.
    if (server == nullptr) return -1;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << saveDocument(*server);
    // Closing writes out what is still buffered, so the stream is tested after it; a failure of
    // that last write would otherwise be missed.
    file.close();
    return file ? 0 : -1;
}

int32_t TessoraStandInSaveServer(const char* node, char* buffer, int32_t size) {
    if (node == nullptr) return -1;
    std::lock_guard<std::mutex> guard(registry().lock);
    Server* server = registry().byNode(node);
    return server == nullptr ? -1 : copyOut(saveDocument(*server), buffer, size);
}

void TessoraStandInSetLongNameBoundary(int32_t major, int32_t minor) {
    std::lock_guard<std::mutex> guard(registry().lock);
    registry().boundaryMajor = major;
    registry().boundaryMinor = minor;
}

int32_t TessoraStandInFindRecord(const char* node, const char* name) {
    if (node == nullptr || name == nullptr) return 0;
    std::lock_guard<std::mutex> guard(registry().lock);
    const Server* server = registry().byNode(node);
    const Record* record = server == nullptr ? nullptr : server->findExact(name);
    return record == nullptr ? 0 : record->id;
}

int32_t TessoraStandInRecordExists(const char* node, int32_t rec, int32_t* usable) {
    if (node == nullptr) return 0;
    std::lock_guard<std::mutex> guard(registry().lock);
    const Server* server = registry().byNode(node);
    const Record* record = server == nullptr ? nullptr : server->find(rec);
    // The flag is written only for a record that exists; otherwise the caller's variable keeps its
    // value.
    if (record != nullptr && usable != nullptr) *usable = record->usable ? 1 : 0;
    return record == nullptr ? 0 : 1;
}

int32_t TessoraStandInFieldText(const char* node, int32_t rec, int32_t tag, char* buffer,
                                int32_t size) {
    if (node == nullptr) return -1;
    std::lock_guard<std::mutex> guard(registry().lock);
    Server* server = registry().byNode(node);
    FieldRef ref;
    // The record in ref is used below, so resolve has to succeed first; a null server is caught
    // before it is dereferenced.
    if (server == nullptr || resolve(*server, rec, tag, ref) != status::kOk) return -1;
    const bool name = numberOf(tag) == schema::kName;
    return copyOut(name ? ref.record->name : storedText(current(*server, ref)), buffer, size);
}

int32_t TessoraStandInCallCount(const char* operation) {
    if (operation == nullptr) return 0;
    std::lock_guard<std::mutex> guard(registry().lock);
    if (std::string(operation) == "*") return registry().calls;
    // Uses find and not operator[], so that asking about an operation does not add it with a count
    // of 0.
    const auto found = registry().counts.find(operation);
    return found == registry().counts.end() ? 0 : found->second;
}

int32_t TessoraStandInCallLog(char* buffer, int32_t size) {
    std::lock_guard<std::mutex> guard(registry().lock);
    return copyOut(joined(registry().log), buffer, size);
}

// Fault rules, the fired count and the misuse list are left as they are.
void TessoraStandInClearLog(void) {
    std::lock_guard<std::mutex> guard(registry().lock);
    registry().log.clear();
    registry().counts.clear();
    registry().calls = 0;
}

int32_t TessoraStandInFail(const char* pattern, int32_t nth, int32_t kind, int32_t value) {
    const bool known = kind == TESSORA_FAULT_STATUS || kind == TESSORA_FAULT_NO_VALUE ||
                       kind == TESSORA_FAULT_LENGTH;
    if (pattern == nullptr || nth < 0 || !known) return -1;
    std::lock_guard<std::mutex> guard(registry().lock);
    // The pattern is copied, so the caller's string may go away after the call. A rule goes behind
    // the earlier ones, even when one has the same pattern, and its seen count starts at 0.
    registry().faults.push_back(FaultRule{pattern, nth, kind, value, 0});
    return 0;
}

void TessoraStandInClearFaults(void) {
    std::lock_guard<std::mutex> guard(registry().lock);
    registry().faults.clear();
    registry().fired = 0;
}

int32_t TessoraStandInFaultsFired(void) {
    std::lock_guard<std::mutex> guard(registry().lock);
    return registry().fired;
}

int32_t TessoraStandInMisuse(char* buffer, int32_t size) {
    std::lock_guard<std::mutex> guard(registry().lock);
    copyOut(joined(registry().misuse), buffer, size);
    // The answer is the number of entries, unlike TessoraStandInCallLog, which answers the text
    // length: three entries give 3 even when the buffer cuts them.
    return static_cast<int32_t>(registry().misuse.size());
}

}  // extern "C"
