// Parsing through every simple-calculation entry, with and without a host, and listing,
// reading and setting the parameters of what parsed. The input is the script; after a zero
// byte, the value each parameter is set to.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "hostkit/host_base.h"
#include "value_source.h"
#include "zentrel/zentrel.h"

namespace {

using fuzzing::check;

struct Listed {
    std::string name;
    int32_t usage;
};

// Lists the handle's parameters through next_parameter3, checking what each call gives.
std::vector<Listed> list(int32_t handle) {
    std::vector<Listed> listed;
    // No index is passed, so the handle keeps the place in the list; an empty name marks the end.
    for (;;) {
        char name[ZENTREL_NAME_BUFFER_SIZE], record[ZENTREL_RECORD_BUFFER_SIZE];
        char field[ZENTREL_FIELD_BUFFER_SIZE];
        // Length and usage start at -1, outside the ranges tested below, so a call that leaves
        // either unset fails. The usage is tested on the ending call too.
        int32_t length = -1, usage = -1;
        double offset = -1;
        next_parameter3(handle, name, record, field, &length, &usage, &offset);
        check(length >= 0 && static_cast<size_t>(length) == std::strlen(name), "name length");
        check(usage >= ZENTREL_USAGE_UNCLASSIFIED && usage <= ZENTREL_USAGE_PARTIAL_OUTPUT, "usage");
        if (length == 0) return listed;
        listed.push_back({name, usage});
    }
}

// Takes over the handle and frees it, so the caller must not use it afterwards.
void getAndSet(int32_t handle, const std::vector<Listed>& listed, fuzzing::Bytes& values) {
    fuzzing::MadeObjects objects;
    for (const Listed& parameter : listed) {
        VARIANT value;
        VariantInit(&value);
        int16_t status = 0, level = 0;
        // Only the result 1 counts as not found; other results are let through.
        check(get_param_value(handle, parameter.name.c_str(), &value, &status, &level) != 1,
              "a listed parameter is not found: " + parameter.name);
        VariantClear(&value);
        fuzzing::HostValue given = fuzzing::readHostValue(values, objects);
        set_param_value(handle, parameter.name.c_str(), given.value.get(), given.status, given.level);
        VariantInit(&value);
        get_param_value(handle, parameter.name.c_str(), &value, &status, &level);
        VariantClear(&value);
    }
    // The handle may still hold objects it was set to, so it is freed before the target's own
    // references go and the census is taken.
    free_simple_calc(handle);
    objects.releaseAll();
    check(objects.census.alive() == 0, "an object given to set_param_value is still referenced");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzing::Split input = fuzzing::splitAtZero(data, size);
    const char* script = input.text.c_str();

    int32_t handle = 0, position = 0, length = 0;
    char message[ZENTREL_MESSAGE_BUFFER_SIZE];
    parse_simple_calc(script, &handle, &position, message, &length, nullptr, 0);
    // This holds for every input: even a script that does not parse must give a handle and no
    // message when there is no host.
    check(handle > 0 && length == 0, "parse_simple_calc without a host");
    list(handle);
    free_simple_calc(handle);

    // The target keeps one reference of its own until the end, which is why the count is expected
    // to be 1 once every handle is freed.
    auto* host = new hostkit::ReportingCalculation;
    parse_simple_calc(script, &handle, &position, message, &length, host, 0);
    fuzzing::checkMessage(message, "parse_simple_calc");
    check(static_cast<size_t>(length) == std::strlen(message), "message length");
    free_simple_calc(handle);

    parse_simple_calc3(host, script, &handle, 1);
    fuzzing::checkMessage(host->message, "parse_simple_calc3 with time-shift calls");
    list(handle);
    free_simple_calc(handle);

    parse_simple_calc2(host, script, &handle);
    fuzzing::checkMessage(host->message, "parse_simple_calc2");
    fuzzing::Bytes values(input.tail, input.tailSize);
    // The list is complete before the first value is set, and getAndSet frees this last handle.
    getAndSet(handle, list(handle), values);
    check(host->references() == 1, "a handle freed still holds its calculation");
    host->Release();
    return 0;
}
