// The state of the whole stand-in: the servers by node name, the ones added (by handle and
// alias), the chosen server, the long-name boundary, and what the tests look at (call log,
// faults, misuse). One mutex guards all of it: hosts call from several threads.
#ifndef TESSORA_REGISTRY_H
#define TESSORA_REGISTRY_H

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace tessora {

struct FaultRule {
    std::string pattern;
    int32_t nth = 0;
    int32_t kind = 0;
    int32_t value = 0;
    int32_t seen = 0;
};

class Registry {
public:
    static constexpr size_t kLogLimit = 100000;

    std::mutex lock;

    std::map<std::string, std::unique_ptr<Server>> servers;  // by folded node name
    std::vector<std::string> added;                          // handle h is added[h - 1]
    int16_t selected = 0;
    int16_t preferred = 0;  // the default server
    int32_t boundaryMajor = 11, boundaryMinor = 3;

    std::vector<std::string> log;
    std::map<std::string, int32_t> counts;
    int32_t calls = 0;
    std::vector<FaultRule> faults;
    int32_t fired = 0;
    std::vector<std::string> misuse;

    bool takesLongNames(const Version& version) const;
    Server* byNode(std::string_view node);
    Server* byHandle(int32_t handle);
    // The selected server, else the default one; null when neither is set.
    Server* current();
    int16_t handleOfAlias(std::string_view alias) const;
    // The node's handle, adding it when it has none.
    int16_t add(std::string_view node);
    void reset();
};

Registry& registry();

std::string aliasOf(std::string_view node);

}  // namespace tessora

#endif
