// Choosing a node's server: the client library keeps the servers and their aliases; a node
// added once is found again by its alias.
#include <string>

#include "catalogue/catalogue.h"

int16_t connectNode(const char* node, ERRSTAT& status) {
    status = ERRSTAT{};
    const std::string name = node != nullptr ? node : "";
    const std::string alias = name + "__AC";
    const int16_t known = DaLookupAlias(alias.c_str());
    if (known > 0) return known;
    const std::string command = name + " 200 /ALIAS=" + alias + " /FATAL /T=5";
    return DaAddServer(command.c_str(), &status);
}

bool chooseServer(const char* node, ERRSTAT& status) {
    const int16_t server = connectNode(node, status);
    if (server <= 0) return false;
    DaSetDefaultServer(server, &status);
    DaSelectServer(server, &status);
    return true;
}

int32_t selectNode(const char* node) {
    if (node == nullptr) return 1;
    ERRSTAT status{};
    return chooseServer(node, status) ? 0 : 1;
}

bool usesLongNames() {
    int32_t value = 0, major = 0, minor = 0;
    char text[128] = {};
    GETDBVERSION(&value, &major, &minor, text, static_cast<int32_t>(sizeof text));
    return major > 11 || (major == 11 && minor >= 3);
}
