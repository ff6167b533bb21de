// Stands between the library and the historian client's field conversions (I2ASCIIDB,
// ASCIIDB2I) through the stand-in's conversion hooks, so the library's calls come here first.
// Every call is recorded; while a FieldFormat is alive its functions answer, otherwise the call
// goes on to the client library unchanged. The stand-in client formats every field as a plain
// decimal, so without this a text that went through a field's format looks exactly like one
// that did not.
#ifndef TESTS_SUPPORT_FIELD_CONVERSIONS_H
#define TESTS_SUPPORT_FIELD_CONVERSIONS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct FieldTextCall {  // I2ASCIIDB: an integer written in a field's format
    int32_t recordId, fieldTag, value, size;
};

struct FieldReadCall {  // ASCIIDB2I: a text read in a field's format
    int32_t recordId, fieldTag;
    std::string text;
};

struct FieldText {
    std::string text;    // what the client writes into the buffer (cut to its size)
    int16_t length;      // the length it reports
    int16_t error = 0;   // the status block's code
};

struct FieldRead {
    int32_t value;
    int16_t error = 0;
};

// Installs the answers for its lifetime and starts the records afresh.
class FieldFormat {
public:
    using Writer = std::function<FieldText(int32_t recordId, int32_t fieldTag, int32_t value)>;
    using Reader = std::function<FieldRead(int32_t recordId, int32_t fieldTag, const std::string& text)>;

    FieldFormat(Writer writer, Reader reader);
    ~FieldFormat();
    FieldFormat(const FieldFormat&) = delete;
    FieldFormat& operator=(const FieldFormat&) = delete;
};

// The calls made since the last FieldFormat or clearFieldCalls, in order.
void clearFieldCalls();
std::vector<FieldTextCall> fieldTextCalls();
std::vector<FieldReadCall> fieldReadCalls();

}  // namespace testing_support

#endif
