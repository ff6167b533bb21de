// The server model: records with ids, names, a definition and field values. Definitions,
// field records and select records are records too; the fields the callers walk on them
// (field counts, field records by position, number-to-position map...) are derived from their
// layout, shape and texts, unless a document gave a raw value for the tag.
#ifndef TESSORA_MODEL_H
#define TESSORA_MODEL_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessora {

enum class Kind : int16_t { Int16 = 1, Int32 = 2, Record = 3, Double = 4, Text = 5 };

// Integers and record ids as int32_t, doubles, texts without trailing blanks.
using Value = std::variant<int32_t, double, std::string>;

constexpr int32_t numberOf(int32_t tag) {
    return static_cast<int32_t>((static_cast<uint32_t>(tag) >> 16) & 0xFFFFu);
}
constexpr int32_t occurrenceOf(int32_t tag) { return tag & 0xFFFF; }
constexpr int32_t tagOf(int32_t number, int32_t occurrence) {
    return static_cast<int32_t>(static_cast<uint32_t>(number) << 16 |
                                static_cast<uint32_t>(occurrence));
}

// What a field record says of its field.
struct Shape {
    int32_t number = 0;
    Kind kind = Kind::Int32;
    int32_t width = 0;            // a text field's bytes; 0: the record's own (names, select texts)
    int32_t first = 0, last = 0;  // occurrences: 0..0 one value, 1..n a repeat area
    int32_t refers = 0;           // definition of the records a record field holds; 0: any
};

// A field's place in a definition, with what the definition says of it there.
struct Placement {
    int32_t field = 0;        // the field record
    int32_t split = 0;        // > 0: the field belongs to the second field list
    int32_t select = 0;       // select record of its texts
    int32_t formatField = 0;  // field record of the field that holds its value format
    int32_t link = 0;         // field record it switches on (repository assignment)
    int32_t recordLink = 0;   // field record that then receives the record id
    std::optional<int32_t> writeLevel;
};

struct Permission {
    bool allowed = true;
    int32_t mask = 0;
};
using Permissions = std::map<int32_t, Permission>;

enum class Role { Plain, Definition, Field, Select };

struct Record {
    int32_t id = 0;
    std::string name;
    int32_t definition = 0;
    bool usable = true;
    Role role = Role::Plain;
    bool builtIn = false;
    std::map<int32_t, Value> values;  // by tag; on schema records, raw values a document gave
    Permissions permissions;
    std::vector<Placement> layout;   // definitions
    Shape shape;                     // field records
    std::vector<std::string> texts;  // select records
    int32_t textWidth = 0;           // select records

    bool isSchema() const { return role != Role::Plain; }
    // The 1-based position of a field number in a definition's layout, or 0.
    int32_t positionOf(int32_t number, const class Server& server) const;
};

struct Version {
    int32_t major = 12, minor = 1;
    std::string text;
};

class Server {
public:
    static constexpr int32_t kDefaultMaxRecordId = 0xFFFFF;

    std::string node;
    Version version;
    int32_t maxRecordId = kDefaultMaxRecordId;
    Permissions permissions;
    int32_t lastOffered = 0;  // the id NXTFREE answered last

    Record* find(int32_t id);
    const Record* find(int32_t id) const;
    // By name as DECODNAM reads it: trailing blanks dropped, case ignored, only the significant
    // characters compared.
    const Record* findByName(std::string_view name) const;
    Record* findByName(std::string_view name);
    // By the whole name, case ignored (the documents and the tests' hooks).
    const Record* findExact(std::string_view name) const;
    const Record* fieldByName(std::string_view name) const;
    Record& add(Record record);
    void erase(int32_t id);
    // Records in id order (ids as unsigned numbers, so a set sign bit sorts last).
    const std::map<uint32_t, Record>& records() const { return records_; }

    bool longNames() const;     // by the long-name boundary
    int32_t nameLimit() const;  // 60 or 24 significant characters
    std::string visibleName(const Record& record) const;

private:
    std::map<uint32_t, Record> records_;
};

// A field of one record, as a tag addresses it.
struct FieldRef {
    Record* record = nullptr;
    const Record* definition = nullptr;
    const Record* field = nullptr;         // the field record
    const Placement* placement = nullptr;  // null for the record name nobody placed
    int32_t tag = 0;

    const Shape& shape() const { return field->shape; }
    Kind kind() const { return field->shape.kind; }
};

// Which occurrences a lookup accepts: the field's own, or also 0 (information calls).
enum class Occurrences { Exact, AnyOrWhole };

// Resolves a record's field; returns a status code.
int16_t resolve(Server& server, int32_t record, int32_t tag, FieldRef& out,
                Occurrences occurrences = Occurrences::Exact);

std::string fold(std::string_view text);
bool isValidName(std::string_view name);
Value emptyValue(Kind kind);

}  // namespace tessora

#endif
