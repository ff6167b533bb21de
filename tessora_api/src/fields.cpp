/*
 * Moves values between a record's fields and the forms callers use: integers, doubles, texts and
 * raw bytes picked by a length code. Reads start at current, which finds the value; textOf or
 * readInteger then shapes it for readInto. Writes take three steps in a fixed order: refuse schema
 * records, convert into a Value of the field's kind, then put that into the record. Conversion
 * fills a local Value first, so a refused write leaves the record as it was. The FieldRef must
 * already be resolved, because its record and field pointers are used without a null check.
 */
#include "fields.h"

#include <charconv>
#include <cstring>

#include "call.h"
#include "schema.h"
#include "status.h"
#include "tessora_api.h"

namespace tessora {
namespace {

bool isInteger(Kind kind) { return kind == Kind::Int16 || kind == Kind::Int32; }

// Spaces only: a tab stays in the text and makes a number unreadable. The result is a view into
// the caller's bytes, not a copy.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Leading blanks stay because they are part of a text value; only padding at the end goes.
std::string_view withoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// std::from_chars takes no leading plus sign, so one is stripped first. Comparing end with the end
// of the text refuses leftovers, and 2147483648 fails as out of range. After a false answer out is
// not to be used: "12x" leaves 12 in it.
bool parseInteger(std::string_view text, int32_t& out) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool parseDouble(std::string_view text, double& out) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Without a precision, std::to_chars writes the shortest digits that read back as the same double,
// so 0.1 gives "0.1". It adds no NUL, hence the explicit end pointer; 32 bytes hold the longest
// such form.
std::string doubleText(double value) {
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

// The 1-based index of a select text, case ignored; 0 when it is not one.
int32_t selectIndex(const Record& select, std::string_view text) {
    // Both sides are folded, so with the texts "Off" and "On" the wanted text "ON" gives 2. The
    // first match wins.
    const std::string wanted = fold(text);
    for (size_t i = 0; i < select.texts.size(); ++i) {
        if (fold(select.texts[i]) == wanted) return static_cast<int32_t>(i + 1);
    }
    return 0;
}

// A double or a string gives 0, which looks the same as a stored 0; callers that must tell them
// apart check the field's kind first.
int32_t selectedInteger(const Value& value) {
    const int32_t* number = std::get_if<int32_t>(&value);
    return number == nullptr ? 0 : *number;
}

// Expects text already trimmed. Empty text stores 0. Each accepted number still passes through
// convertInteger, which applies the int16 range.
int16_t integerFromText(const Server& server, const FieldRef& ref, std::string_view text,
                        Value& out) {
    const Record* select = selectOf(server, ref);
    int32_t number = 0;
    if (text.empty()) return convertInteger(server, ref, 0, out);
    if (select != nullptr) {
        int32_t index = selectIndex(*select, text);
        const auto count = static_cast<int32_t>(select->texts.size());
        // The list's texts are tried before digits: with the texts "3" and "5", the input "3"
        // stores index 1, while "2" matches no text and is taken as index 2. Digits may also be 0,
        // the unset index, but not above the count.
        const bool given =
            index != 0 || (parseInteger(text, index) && index >= 0 && index <= count);
        return given ? convertInteger(server, ref, index, out) : status::kNotAValue;
    }
    if (!parseInteger(text, number)) return status::kNotAValue;
    return convertInteger(server, ref, number, out);
}

// The id found by name goes through convertInteger as well, so a record of the wrong definition is
// refused here just as it is when given by id.
int16_t recordFromText(const Server& server, const FieldRef& ref, std::string_view text,
                       Value& out) {
    if (text.empty()) return convertInteger(server, ref, 0, out);
    const Record* target = server.findByName(text);
    if (target == nullptr) return status::kNoSuchName;
    return convertInteger(server, ref, target->id, out);
}

int16_t textFromText(const Server& server, const FieldRef& ref, std::string_view text, Value& out) {
    text = withoutTrailingBlanks(text);
    // Measured after the trailing blanks are dropped, so padding in a caller's fixed-size buffer
    // does not count against the width.
    if (static_cast<int32_t>(text.size()) > textWidth(server, ref)) return status::kDoesNotFit;
    const Record* select = selectOf(server, ref);
    if (select != nullptr && !text.empty()) {
        const int32_t index = selectIndex(*select, text);
        if (index == 0) return status::kNotAValue;
        // Stores the list's own spelling rather than the caller's: "on" is kept as "On" when that
        // is the select text.
        out = select->texts[static_cast<size_t>(index - 1)];
        return status::kOk;
    }
    out = std::string(text);
    return status::kOk;
}

int16_t writable(const FieldRef& ref) {
    return ref.record->isSchema() ? status::kSchemaRecord : status::kOk;
}

// Last step of a write; value must already be converted to the field's kind. The name lives in
// Record::name, not in values, so it takes its own path with its own checks. Other tags overwrite
// or create their entry in values.
int16_t put(Server& server, const FieldRef& ref, const Value& value) {
    if (numberOf(ref.tag) != schema::kName) {
        ref.record->values[ref.tag] = value;
        return status::kOk;
    }
    // std::get throws if the value is not a string, so this relies on the conversion having
    // produced a text for the name field.
    const std::string& name = std::get<std::string>(value);
    // Passing the record itself lets it keep its name or change only the case, since it is then
    // its own holder.
    const int16_t code = checkName(server, name, ref.record);
    if (code == status::kOk) ref.record->name = name;
    return code;
}

}  // namespace

// The view points into the caller's buffer and lives no longer than it. Without a NUL the full
// length is taken; a null pointer or a length of 0 or less gives an empty view.
std::string_view untilNul(const char* text, int32_t length) {
    if (text == nullptr || length <= 0) return {};
    const void* nul = std::memchr(text, '\0', static_cast<size_t>(length));
    const size_t used = nul == nullptr ? static_cast<size_t>(length)
                                       : static_cast<size_t>(static_cast<const char*>(nul) - text);
    return std::string_view(text, used);
}

// The sources are tried in order: the record's name, a stored value, a value derived from the
// schema, then the kind's empty value. Stored comes before derived so that a raw value overrides
// what the layout would give.
Value current(const Server& server, const FieldRef& ref) {
    if (numberOf(ref.tag) == schema::kName) return server.visibleName(*ref.record);
    const auto stored = ref.record->values.find(ref.tag);
    if (stored != ref.record->values.end()) return stored->second;
    if (auto derived = schema::derived(server, *ref.record, ref.tag)) return *derived;
    return emptyValue(ref.kind());
}

// The name's width comes from the server, because it depends on the version's name limit. A width
// of 0 in the shape passes the question on to the record.
int32_t textWidth(const Server& server, const FieldRef& ref) {
    if (ref.kind() != Kind::Text) return 0;
    if (ref.shape().number == schema::kName) return server.nameLimit();
    if (ref.shape().width > 0) return ref.shape().width;
    return ref.record->textWidth;
}

int32_t byteWidth(const Server& server, const FieldRef& ref) {
    switch (ref.kind()) {
    case Kind::Int16: return 2;
    case Kind::Int32:
    case Kind::Record: return 4;
    case Kind::Double: return 8;
    case Kind::Text: return textWidth(server, ref);
    }
    return 0;
}

const Record* selectOf(const Server& server, const FieldRef& ref) {
    if (ref.placement == nullptr || ref.placement->select == 0) return nullptr;
    const Record* select = server.find(ref.placement->select);
    // An id that leads to a record of another role counts as no list, so the field is then handled
    // as a plain number or text.
    return select != nullptr && select->role == Role::Select ? select : nullptr;
}

std::string textOf(const Server& server, const FieldRef& ref) {
    return textOf(server, ref, current(server, ref));
}

// Id 0 and index 0 give an empty text. An id without a record, or an index outside the list, falls
// back to digits: with two select texts, 2 gives the second text and 3 gives "3".
std::string textOf(const Server& server, const FieldRef& ref, const Value& value) {
    if (const std::string* text = std::get_if<std::string>(&value)) return *text;
    if (const double* real = std::get_if<double>(&value)) return doubleText(*real);
    const int32_t number = selectedInteger(value);
    if (ref.kind() == Kind::Record) {
        const Record* target = server.find(number);
        if (number == 0) return std::string();
        return target != nullptr ? server.visibleName(*target) : std::to_string(number);
    }
    const Record* select = selectOf(server, ref);
    if (select != nullptr && number == 0) return std::string();
    if (select != nullptr && number > 0 && static_cast<size_t>(number) <= select->texts.size()) {
        return select->texts[static_cast<size_t>(number - 1)];
    }
    return std::to_string(number);
}

// For a field with a select list this is the stored index, not its text. Doubles and texts are
// refused rather than converted, and out is then left alone.
int16_t readInteger(const Server& server, const FieldRef& ref, int32_t& out) {
    if (!isInteger(ref.kind()) && ref.kind() != Kind::Record) return status::kDoesNotFit;
    out = selectedInteger(current(server, ref));
    return status::kOk;
}

int16_t readInto(const Server& server, const FieldRef& ref, int32_t lengthCode,
                 unsigned char* destination) {
    // A positive code is a text length and works for every kind, since textOf can write them all.
    // A longer text is cut and a shorter one padded: "ABC" with length 5 becomes "ABC" and two
    // blanks, with no NUL.
    if (lengthCode > 0) {
        const std::string text = textOf(server, ref);
        const size_t size = static_cast<size_t>(lengthCode);
        const size_t used = text.size() < size ? text.size() : size;
        std::memcpy(destination, text.data(), used);
        std::memset(destination + used, ' ', size - used);
        return status::kOk;
    }
    int32_t number = 0;
    const int16_t code = readInteger(server, ref, number);
    if (code != status::kOk) return code;
    if (lengthCode == TESSORA_LENGTH_INT32) {
        std::memcpy(destination, &number, sizeof number);
        return status::kOk;
    }
    // Checked before anything is written, so 70000 asked for as two bytes fails and leaves the
    // destination untouched.
    if (number < INT16_MIN || number > INT16_MAX) return status::kDoesNotFit;
    const auto small = static_cast<int16_t>(number);
    std::memcpy(destination, &small, sizeof small);
    return status::kOk;
}

// ref may be null when no field was resolved; a four-byte answer then takes the general marker
// instead of the 0 used for record ids. Any code other than the two integer ones is used as a byte
// count.
void noValueInto(const FieldRef* ref, int32_t lengthCode, unsigned char* destination) {
    if (lengthCode == TESSORA_LENGTH_INT32) {
        const bool id = ref != nullptr && ref->kind() == Kind::Record;
        const int32_t none = id ? 0 : TESSORA_NO_VALUE;
        std::memcpy(destination, &none, sizeof none);
    } else if (lengthCode == TESSORA_LENGTH_INT16) {
        const int16_t none = INT16_MIN;
        std::memcpy(destination, &none, sizeof none);
    } else {
        std::memset(destination, ' ', static_cast<size_t>(lengthCode));
    }
}

// Sets out only on success. Text fields take no integers, not even as the index of a select list.
int16_t convertInteger(const Server& server, const FieldRef& ref, int32_t value, Value& out,
                       bool checkReference) {
    switch (ref.kind()) {
    case Kind::Int16:
        if (value < INT16_MIN || value > INT16_MAX) return status::kDoesNotFit;
        out = value;
        return status::kOk;
    case Kind::Int32: out = value; return status::kOk;
    case Kind::Record: {
        const Record* target = server.find(value);
        // Id 0 means no record and needs no target. Otherwise the record must exist and, if the
        // shape names a definition, be of that one. Passing checkReference as false accepts any id
        // unchecked.
        if (checkReference && value != 0) {
            if (target == nullptr) return status::kNoRecord;
            const int32_t refers = ref.shape().refers;
            if (refers != 0 && target->definition != refers) return status::kWrongRecordKind;
        }
        out = value;
        return status::kOk;
    }
    case Kind::Double: out = static_cast<double>(value); return status::kOk;
    case Kind::Text: return status::kDoesNotFit;
    }
    return status::kDoesNotFit;
}

int16_t convertDouble(const FieldRef& ref, double value, Value& out) {
    if (ref.kind() != Kind::Double) return status::kDoesNotFit;
    out = value;
    return status::kOk;
}

// Numbers and record names lose blanks at both ends, but a text field gets the text untouched,
// because its leading blanks count.
int16_t convertText(const Server& server, const FieldRef& ref, std::string_view text, Value& out) {
    switch (ref.kind()) {
    case Kind::Text: return textFromText(server, ref, text, out);
    case Kind::Int16:
    case Kind::Int32: return integerFromText(server, ref, trimmed(text), out);
    case Kind::Record: return recordFromText(server, ref, trimmed(text), out);
    case Kind::Double: {
        const std::string_view number = trimmed(text);
        double real = 0;
        // An empty or all-blank text stores 0.0 instead of failing, in line with the integer and
        // record kinds.
        if (!number.empty() && !parseDouble(number, real)) return status::kNotAValue;
        out = real;
        return status::kOk;
    }
    }
    return status::kNotAValue;
}

// The three store functions share this order: the schema check comes first, so a schema record
// answers with that status even when the value would not convert either.
int16_t storeInteger(Server& server, const FieldRef& ref, int32_t value) {
    Value converted;
    int16_t code = writable(ref);
    if (code == status::kOk) code = convertInteger(server, ref, value, converted);
    return code == status::kOk ? put(server, ref, converted) : code;
}

int16_t storeDouble(Server& server, const FieldRef& ref, double value) {
    Value converted;
    int16_t code = writable(ref);
    if (code == status::kOk) code = convertDouble(ref, value, converted);
    return code == status::kOk ? put(server, ref, converted) : code;
}

int16_t storeText(Server& server, const FieldRef& ref, std::string_view text) {
    Value converted;
    int16_t code = writable(ref);
    if (code == status::kOk) code = convertText(server, ref, text, converted);
    return code == status::kOk ? put(server, ref, converted) : code;
}

int16_t storeBytes(Server& server, const FieldRef& ref, int32_t lengthCode,
                   const unsigned char* source) {
    if (lengthCode == TESSORA_LENGTH_INT32) {
        int32_t number = 0;
        // Copied byte by byte because the caller's buffer need not be aligned for an int32_t.
        std::memcpy(&number, source, sizeof number);
        return storeInteger(server, ref, number);
    }
    if (lengthCode == TESSORA_LENGTH_INT16) {
        int16_t number = 0;
        std::memcpy(&number, source, sizeof number);
        return storeInteger(server, ref, number);
    }
    return storeText(server, ref, untilNul(reinterpret_cast<const char*>(source), lengthCode));
}

// Pass null as renamed for a new record, so that any holder of the name counts as another. The
// length is checked before the lookup because findByName may compare only the first characters of
// a longer name.
int16_t checkName(Server& server, std::string_view name, const Record* renamed) {
    if (!isValidName(name)) return status::kBadName;
    if (static_cast<int32_t>(name.size()) > server.nameLimit()) return status::kNameTooLong;
    const Record* holder = server.findByName(name);
    if (holder != nullptr && holder != renamed) return status::kNameInUse;
    return status::kOk;
}

}  // namespace tessora
