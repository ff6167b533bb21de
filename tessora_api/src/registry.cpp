/*
 * Holds the process-wide set of servers and the handles that callers use for them. add turns a
 * node name into a handle, a 1-based position in added, and byHandle leads back through that name
 * to the server. Node names are folded on entry, so case does not matter.
 */
#include "registry.h"

namespace tessora {

Registry& registry() {
    // Never destroyed: a host may call the client library from its own exit handlers.
    static Registry* const shared = new Registry;
    return *shared;
}

std::string aliasOf(std::string_view node) { return std::string(node) + "__AC"; }

bool Registry::takesLongNames(const Version& version) const {
    // With the boundary 11.3 that reset sets, 11.3 and 12.1 take long names and 11.2 does not.
    return version.major > boundaryMajor ||
           (version.major == boundaryMajor && version.minor >= boundaryMinor);
}

Server* Registry::byNode(std::string_view node) {
    const auto found = servers.find(fold(node));
    return found == servers.end() ? nullptr : found->second.get();
}

Server* Registry::byHandle(int32_t handle) {
    if (handle <= 0 || static_cast<size_t>(handle) > added.size()) return nullptr;
    return byNode(added[static_cast<size_t>(handle - 1)]);
}

// With neither one set the handle is 0, which byHandle answers with null.
Server* Registry::current() { return byHandle(selected > 0 ? selected : preferred); }

int16_t Registry::handleOfAlias(std::string_view alias) const {
    const std::string wanted = fold(alias);
    for (size_t i = 0; i < added.size(); ++i) {
        if (fold(aliasOf(added[i])) == wanted) return static_cast<int16_t>(i + 1);
    }
    return 0;
}

// Adding a node again returns its first handle.
int16_t Registry::add(std::string_view node) {
    const std::string folded = fold(node);
    for (size_t i = 0; i < added.size(); ++i) {
        if (added[i] == folded) return static_cast<int16_t>(i + 1);
    }
    added.push_back(folded);
    return static_cast<int16_t>(added.size());
}

void Registry::reset() {
    servers.clear();
    added.clear();
    selected = preferred = 0;
    boundaryMajor = 11;
    boundaryMinor = 3;
    log.clear();
    counts.clear();
    calls = 0;
    faults.clear();
    fired = 0;
    misuse.clear();
}

}  // namespace tessora
