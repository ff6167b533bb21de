// Host values made from the input's bytes: a VARIANT of any type the host may give (numbers,
// texts, dates, errors, by-reference values, arrays, the kit's automation objects), with its
// quality and time.
#ifndef FUZZ_VALUE_SOURCE_H
#define FUZZ_VALUE_SOURCE_H

#include <functional>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "hostkit/automation_host.h"

namespace fuzzing {

// The kit's objects made for one input, each with a reference of its own until the input is
// done. A script may link objects into a cycle (an object made its own child), which no
// release undoes: the links are cut before the references go, so that what the census still
// counts afterwards is a reference the library kept.
class MadeObjects {
public:
    MadeObjects() = default;
    ~MadeObjects();
    MadeObjects(const MadeObjects&) = delete;
    MadeObjects& operator=(const MadeObjects&) = delete;

    hostkit::Census census;
    // Keeps a reference on the object, and how to cut its links.
    void keep(IDispatch* object, std::function<void()> unlink);
    // Cuts every link and drops every reference: afterwards the census must count none.
    void releaseAll();

private:
    std::vector<std::pair<IDispatch*, std::function<void()>>> made_;
};

struct HostValue {
    hostkit::Variant value;
    SHORT level = 0;
    SHORT status = 0;
    DATE timestamp = 0;
};

// One kind byte, then its payload, then level, status and time.
HostValue readHostValue(Bytes& bytes, MadeObjects& objects);

// The VARIANT alone, as readHostValue makes it.
hostkit::Variant readVariant(Bytes& bytes, MadeObjects& objects);

}  // namespace fuzzing

#endif
