// The automation objects a calculation document gives its script: a list of a tag's recent
// values, each a host value with its own quality and time, and an object with plain
// properties. The document holds what they are made of; each calculation it is installed in
// gets objects of its own, made by makeObject.
#ifndef ZENTREL_ENGINE_DOCUMENT_OBJECTS_H
#define ZENTREL_ENGINE_DOCUMENT_OBJECTS_H

#include <string>
#include <utility>
#include <vector>

#include "host_value.h"
#include "hostkit/automation_host.h"

namespace engine {

// One element of a value list: a plain value, or a host value with level, status and time.
struct ListElement {
    HostValue value;
    bool plain = false;
    SHORT status = -1;
    SHORT level = 0;
    DATE timestamp = 0;
};

struct DocumentObject {
    enum class Kind { Values, Properties };

    std::string name;  // the parameter that holds it
    Kind kind = Kind::Values;
    std::vector<ListElement> elements;                          // Values, from index 1
    std::vector<std::pair<std::string, HostValue>> properties;  // Properties, in order
};

// Every object the engine makes is counted here, for tests to see that a run released what
// it took: a calculation's objects go with its parameters.
hostkit::Census& objectCensus();

// A new object with one reference, the caller's, as a VT_DISPATCH.
hostkit::Variant makeObject(const DocumentObject& object);

}  // namespace engine

#endif
