// A server as a JSON document: loaded from one (with a message naming the place of a fault)
// and written back in the same form.
#ifndef TESSORA_DOCUMENT_H
#define TESSORA_DOCUMENT_H

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model.h"

namespace tessora {

struct DocumentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws DocumentError.
std::unique_ptr<Server> loadDocument(std::string_view node, std::string_view text);
std::string saveDocument(Server& server);

// The JSON spelling of kinds, and hexadecimal texts of numbers and tags.
const char* kindName(Kind kind);
std::string hexText(int32_t value, int digits);

}  // namespace tessora

#endif
