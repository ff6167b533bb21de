// A whole run through execute_zentrel_exx, twice, so that the second takes the kept script
// and its compiled code. The input is the script; after a zero byte, the flags of the run
// (naming mode, time-shift calls, TagSetValue suppression) and the values of the parameters,
// in the order the library asks for them.
#include <cstring>
#include <set>
#include <string>

#include "com/bstr_text.h"
#include "fuzz_support.h"
#include "run_host.h"
#include "zentrel/zentrel.h"

namespace {

using fuzzing::check;

// A name as binding compares it: letters in capitals, no blanks, braces dropped; and a unary
// plus before it, which the parser drops. As the host receives it: through a BSTR, in which
// bytes that are no character of the code page become the replacement character.
std::string normalised(const std::string& name) {
    const BstrHolder wide(bstrFromAnsi(name.c_str()));
    std::string out;
    for (char c : ansiFromBstr(wide.get())) {
        const bool blank = c == ' ' || c == '\t' || c == '\f' || c == '\r';
        if (blank || c == '{' || c == '}' || (c == '+' && out.empty())) continue;
        out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return out;
}

// Every text between the brackets, commas and ":=" of the script: the arguments of its
// formula calls among them. An argument a formula's output parameter is bound to is written
// by the call, which only binding with the host knows; the listing, made without one, calls
// it an input.
std::set<std::string> argumentTexts(const std::string& script) {
    std::set<std::string> arguments;
    std::string piece;
    for (size_t i = 0; i <= script.size(); ++i) {
        const char c = i < script.size() ? script[i] : '\n';
        const bool namedArgument = c == ':' && i + 1 < script.size() && script[i + 1] == '=';
        // A line joined to the next: the argument goes on.
        const size_t join = piece.find_last_not_of(" \t\f\r");
        if (c == '\n' && join != std::string::npos && piece[join] == '_') {
            piece.erase(join);
            continue;
        }
        if (c == '(' || c == ')' || c == ',' || c == '\n' || namedArgument) {
            arguments.insert(normalised(piece));
            piece.clear();
            if (namedArgument) ++i;
        } else {
            piece += c;
        }
    }
    return arguments;
}

// The parameters the script writes, as the library's own listing classifies them, and what
// may be a formula's output argument.
std::set<std::string> writtenParameters(const std::string& script) {
    std::set<std::string> written = argumentTexts(script);
    int32_t handle = 0;
    parse_simple_calc3(nullptr, script.c_str(), &handle, 0);
    for (;;) {
        char name[ZENTREL_NAME_BUFFER_SIZE];
        int32_t length = 0, usage = 0;
        next_parameter(handle, name, &length, &usage);
        if (length == 0) break;
        if (usage != ZENTREL_USAGE_INPUT && usage != ZENTREL_USAGE_UNCLASSIFIED) {
            written.insert(normalised(name));
        }
    }
    free_simple_calc(handle);
    return written;
}

void checkStores(const fuzzing::RunHost& host, const std::set<std::string>& written) {
    for (const std::string& call : host.calls) {
        if (call.size() < 4 || call.compare(call.size() - 4, 4, " set") != 0) continue;
        const std::string name = call.substr(0, call.size() - 4);
        check(written.count(normalised(name)) != 0, "a store of a parameter the script does not write: " + name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzing::Split input = fuzzing::splitAtZero(data, size);
    fuzzing::Bytes values(input.tail, input.tailSize);
    const uint8_t flags = values.byte();
    const int32_t dotted = flags & 1;
    const std::string script = fuzzing::withStepBudget(input.text, dotted != 0);
    // The listing is made in the default naming mode: it names what a dotted run writes
    // otherwise. An empty braced name is a parameter whose name has length 0, which the
    // listing's reader takes for its end: the listing then misses what follows it.
    const bool listed = !dotted && input.text.find("{}") == std::string::npos;
    const std::set<std::string> written = listed ? writtenParameters(script) : std::set<std::string>{};

    fuzzing::MadeObjects objects;
    fuzzing::StepBudget budget;
    auto* host = new fuzzing::RunHost(values, objects, budget);
    for (int run = 0; run < 2; ++run) {
        host->message.clear();
        host->calls.clear();
        budget.start(256);
        execute_zentrel_exx(host, dotted, script.c_str(), (flags >> 1) & 1, (flags >> 2) & 1);
        fuzzing::checkMessage(host->message, run == 0 ? "first run" : "kept run");
        if (listed) checkStores(*host, written);
        for (const auto& [name, parameter] : host->parameters()) {
            check(parameter->references() == 1, "a reference on parameter " + name + " is left after the run");
        }
        check(budget.liveInstances == 0, "a budget formula instance is left after the run");
        check(fuzzing::runFormulas().liveInstances() == 0, "a formula instance is left after the run");
    }
    check(host->references() == 1, "a reference on the calculation is left after the runs");
    host->Release();
    objects.releaseAll();
    check(objects.census.alive() == 0, "an automation object is still referenced after the runs");
    return 0;
}
