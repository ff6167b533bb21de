// Building a server from its document. The loader works in passes: every entry's record is
// declared first (names and ids), so that any value may name any record; then field shapes,
// select texts and definition layouts; then the values.
#include <algorithm>
#include <set>
#include <vector>

#include "document.h"
#include "fields.h"
#include "json_form.h"
#include "schema.h"
#include "status.h"

namespace tessora {
namespace {

// One element of a section's array, carried from pass to pass. json points into the parsed
// document, which must outlive the loader. record stays null until createRecords, and id stays
// empty when the document gives none, so that a free one can be chosen later.
struct Entry {
    const Json* json = nullptr;
    std::string place;
    Record* record = nullptr;
    std::optional<int32_t> id;
};

// Being noreturn, it lets callers go on to use a pointer or an optional right after the check that
// failed on it, with no else branch.
[[noreturn]] void fail(const std::string& place, const std::string& what) {
    throw DocumentError(place + ": " + what);
}

// Status texts follow a place and a colon in the message, so a leading capital is lowered. Just A
// to Z are changed; an empty text passes through unharmed.
std::string lowerFirst(const char* text) {
    std::string out = text;
    if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z') {
        out[0] = static_cast<char>(out[0] - 'A' + 'a');
    }
    return out;
}

// Refusing unknown keys matters because most keys are optional: a misspelt "occurences" would
// otherwise be ignored and the field would silently load without its repeat area.
void checkObject(const Json& json, const std::string& place,
                 std::initializer_list<const char*> keys) {
    if (!json.is_object()) fail(place, "not an object");
    for (auto it = json.begin(); it != json.end(); ++it) {
        bool known = false;
        for (const char* key : keys) known = known || it.key() == key;
        if (!known) fail(place + "." + it.key(), "unknown key");
    }
}

// Points into the object without copying. A key whose value is JSON null counts as present, so it
// reaches the caller's type check and fails there instead of taking the default.
const Json* member(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::string textMember(const Json& object, const char* key, const std::string& place) {
    const Json* value = member(object, key);
    if (value == nullptr) fail(place + "." + key, "missing");
    if (!value->is_string()) fail(place + "." + key, "not a text");
    return value->get<std::string>();
}

// Bounds are 64 bits wide while the number is 32, so INT32_MIN and INT32_MAX can be passed as
// limits without overflow. A value that int32From cannot read fails with the same message as one
// out of range.
int32_t integer(const Json& value, const std::string& place, int64_t low, int64_t high) {
    const auto number = int32From(value);
    if (!number || *number < low || *number > high) {
        fail(place, "not an integer from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return *number;
}

// The fallback is returned without a range check. Callers use this to tell a missing key from a
// given one: with a range from 1 and a fallback of 0, a result of 0 can mean nothing but "absent".
int32_t integerMember(const Json& object, const char* key, const std::string& place, int64_t low,
                      int64_t high, int32_t fallback) {
    const Json* value = member(object, key);
    return value == nullptr ? fallback : integer(*value, place + "." + key, low, high);
}

// Fills one server from one document and is used once. The entry vectors carry each section from
// pass to pass, while the sets catch names, ids and field numbers given twice. A failure throws
// from the middle of a pass and leaves the server half filled, so the caller must drop it.
class Loader {
public:
    explicit Loader(Server& server) : server_(server) {}

    // The order of the passes is binding. Layouts compare field numbers and kinds, so shapes come
    // first; values are resolved through a record's definition, so layouts and the definitions of
    // plain records must be complete before them.
    void load(const Json& document) {
        checkObject(document, "document",
                    {"version", "max_record_id", "permissions", "fields", "selects", "definitions",
                     "records"});
        loadVersion(document);
        server_.maxRecordId =
            integerMember(document, "max_record_id", "document", schema::kFirstDocumentId,
                          INT32_MAX, Server::kDefaultMaxRecordId);
        // The schema's records must be in place before declareAll, which reserves their names, and
        // before layouts and values, which may name the schema's fields.
        schema::addTo(server_);
        declareAll(document);
        for (Entry& entry : fields_) loadShape(entry);
        for (Entry& entry : selects_) loadTexts(entry);
        for (Entry& entry : definitions_) loadLayout(entry);
        for (Entry& entry : records_) loadDefinitionOf(entry);
        loadAllValues();
        if (const Json* permissions = member(document, "permissions")) {
            server_.permissions = loadPermissions(*permissions, "permissions");
        }
    }

private:
    // Without a "version" object the server keeps the version it was built with. With one, a
    // missing major becomes 12 and a missing minor 0, so an empty object gives 12.0.
    void loadVersion(const Json& document) {
        const Json* version = member(document, "version");
        if (version == nullptr) return;
        checkObject(*version, "version", {"major", "minor", "text"});
        server_.version.major = integerMember(*version, "major", "version", 0, INT16_MAX, 12);
        server_.version.minor = integerMember(*version, "minor", "version", 0, INT16_MAX, 0);
        // textMember treats an absent key as a fault, so presence is asked first to keep "text"
        // optional.
        if (member(*version, "text") != nullptr) {
            server_.version.text = textMember(*version, "text", "version");
        }
    }

    // Works in two rounds over all sections: declare collects every given name and id, and then
    // createRecords makes the records. If a section's records were made before the next section
    // was declared, nextId could hand out an id that a later entry claims for itself.
    void declareAll(const Json& document) {
        // Seeds the set with the schema's names, so a document entry that takes one of them fails
        // as a duplicate in declareName.
        for (const auto& [id, record] : server_.records()) names_.insert(fold(record.name));
        declare(document, "fields",
                {"name", "id", "number", "kind", "width", "occurrences", "refers", "values"},
                fields_);
        declare(document, "selects", {"name", "id", "width", "texts", "values"}, selects_);
        declare(document, "definitions", {"name", "id", "fields", "permissions", "values"},
                definitions_);
        declare(document, "records",
                {"name", "id", "definition", "usable", "fields", "permissions"}, records_);
        // Field, select and definition records are themselves described by built-in definitions,
        // through which their "values" are resolved later. Plain records get 0 for now;
        // loadDefinitionOf puts in the real id.
        createRecords(fields_, Role::Field, schema::kFieldDef);
        createRecords(selects_, Role::Select, schema::kSelectDef);
        createRecords(definitions_, Role::Definition, schema::kDefinitionDef);
        createRecords(records_, Role::Plain, 0);
    }

    // Checks one section and collects its entries without touching the server. An absent section
    // counts as an empty one.
    void declare(const Json& document, const char* section, std::initializer_list<const char*> keys,
                 std::vector<Entry>& entries) {
        const Json* list = member(document, section);
        if (list == nullptr) return;
        if (!list->is_array()) fail(section, "not an array");
        for (size_t i = 0; i < list->size(); ++i) {
            Entry entry;
            entry.json = &(*list)[i];
            entry.place = std::string(section) + "[" + std::to_string(i) + "]";
            checkObject(*entry.json, entry.place, keys);
            if (const Json* id = member(*entry.json, "id")) entry.id = declareId(*id, entry.place);
            // The section is wrapped in a std::string so that the texts are compared and not two
            // char pointers.
            declareName(entry, section == std::string("fields") ? schema::kFieldNameLimit
                                                                : schema::kLongNameLimit);
            entries.push_back(entry);
        }
    }

    // Negative ids are accepted. Zero is refused because placements use 0 for "no select list" and
    // "no link", and the positive ids below kFirstDocumentId are kept for the schema's records.
    int32_t declareId(const Json& json, const std::string& place) {
        const auto id = int32From(json);
        if (!id || *id == 0) fail(place + ".id", "not a record id");
        if (*id > 0 && *id < schema::kFirstDocumentId) {
            fail(place + ".id",
                 "ids below " + std::to_string(schema::kFirstDocumentId) + " are the server's own");
        }
        if (!ids_.insert(*id).second) fail(place + ".id", "another entry has this id");
        return *id;
    }

    // Names must be unique across all sections and the schema, not just within one section,
    // because references look a record up by name first and check its role afterwards. Comparing
    // folded names makes spellings that fold alike count as the same name.
    void declareName(const Entry& entry, int32_t limit) {
        const std::string name = textMember(*entry.json, "name", entry.place);
        if (!isValidName(name)) fail(entry.place + ".name", "empty, or holds blanks");
        if (static_cast<int32_t>(name.size()) > limit) {
            fail(entry.place + ".name", "longer than " + std::to_string(limit) + " characters");
        }
        if (!names_.insert(fold(name)).second) {
            fail(entry.place + ".name", "another record has this name");
        }
    }

    // Adds the records with name, role and definition but without content. The pointer kept in
    // each entry is used by all later passes, so the server must not move a record when others are
    // added.
    void createRecords(std::vector<Entry>& entries, Role role, int32_t definition) {
        for (Entry& entry : entries) {
            Record record;
            record.id = entry.id ? *entry.id : nextId();
            // declareName has already proved that the name exists and is a text, so at() and get()
            // cannot throw here.
            record.name = entry.json->at("name").get<std::string>();
            record.role = role;
            record.definition = definition;
            entry.record = &server_.add(std::move(record));
        }
    }

    // Returns the lowest unused id from kFirstDocumentId upward. The counter is not advanced after
    // a hit; the id just inserted makes the next call step over it. If the first two ids are taken
    // by entries, the first call gives the third and the next call the fourth.
    int32_t nextId() {
        while (ids_.count(nextFree_) != 0) ++nextFree_;
        ids_.insert(nextFree_);
        return nextFree_;
    }

    void loadShape(Entry& entry) {
        const Json& json = *entry.json;
        Shape& shape = entry.record->shape;
        // Zero lies outside the allowed range and so marks a missing number, which the next line
        // reports.
        shape.number = integerMember(json, "number", entry.place, 1, INT16_MAX, 0);
        if (shape.number == 0) fail(entry.place + ".number", "missing");
        if (schema::isSchemaNumber(shape.number)) {
            fail(entry.place + ".number", "a number of the server's own fields");
        }
        // Values are stored under tags built from the field number, so two fields with one number
        // would share their values. The schema's numbers are not in this set; the check above
        // covers them.
        if (!numbers_.insert(shape.number).second) {
            fail(entry.place + ".number", "another field has this number");
        }
        const auto kind = kindFrom(textMember(json, "kind", entry.place));
        if (!kind) fail(entry.place + ".kind", "none of int16, int32, record, double, text");
        shape.kind = *kind;
        loadWidth(entry, shape);
        const int32_t occurrences =
            integerMember(json, "occurrences", entry.place, 1, INT16_MAX, 0);
        // Without "occurrences" the shape keeps its defaults, and a last of 0 is what the rest of
        // the code takes as "no repeat area". With "occurrences": 3 the area runs from 1 to 3.
        if (occurrences > 0) {
            shape.first = 1;
            shape.last = occurrences;
        }
        loadRefers(entry, shape);
    }

    // Needs shape.kind to be set already. A width on another kind is refused instead of ignored,
    // while a text field must have one: the fallback 0 is outside the range and marks it missing.
    void loadWidth(const Entry& entry, Shape& shape) {
        const bool text = shape.kind == Kind::Text;
        if (!text && member(*entry.json, "width") != nullptr) {
            fail(entry.place + ".width", "only a text field has a width");
        }
        if (text) shape.width = integerMember(*entry.json, "width", entry.place, 1, INT16_MAX, 0);
        if (text && shape.width == 0) fail(entry.place + ".width", "missing");
    }

    // Works although no layout is loaded yet: the definition's record, with its role and id,
    // exists since declareAll, and nothing more is needed here.
    void loadRefers(const Entry& entry, Shape& shape) {
        if (member(*entry.json, "refers") == nullptr) return;
        const std::string place = entry.place + ".refers";
        if (shape.kind != Kind::Record) fail(place, "only a record field refers to a definition");
        const Record* definition = byFullName(textMember(*entry.json, "refers", entry.place));
        if (definition == nullptr || definition->role != Role::Definition) {
            fail(place, "no definition of that name");
        }
        shape.refers = definition->id;
    }

    // The order of the texts carries meaning: a stored select index counts from 1, so the first
    // text is index 1. Reordering the array changes what stored numbers mean.
    void loadTexts(Entry& entry) {
        const Json* texts = member(*entry.json, "texts");
        const std::string place = entry.place + ".texts";
        if (texts == nullptr) fail(place, "missing");
        if (!texts->is_array()) fail(place, "not an array");
        if (texts->size() > static_cast<size_t>(schema::kMaxSelectTexts)) {
            fail(place, "more than 1000 texts");
        }
        Record& select = *entry.record;
        // Holds folded texts, taken after trailing blanks are cut, so "Open" and "Open " count as
        // the same text.
        std::set<std::string> seen;
        for (size_t i = 0; i < texts->size(); ++i) {
            const std::string at = place + "[" + std::to_string(i) + "]";
            if (!(*texts)[i].is_string()) fail(at, "not a text");
            std::string text = (*texts)[i].get<std::string>();
            while (!text.empty() && text.back() == ' ') text.pop_back();
            if (text.empty()) fail(at, "empty");
            if (!seen.insert(fold(text)).second) fail(at, "given twice");
            select.texts.push_back(text);
        }
        // Starting at 1 gives an empty list a width that is still in range. For "Open" and
        // "Closed" the longest is 6: without a "width" key the list gets 6, a width of 10 is kept,
        // and 4 is refused.
        int32_t longest = 1;
        for (const std::string& text : select.texts) {
            longest = std::max(longest, static_cast<int32_t>(text.size()));
        }
        select.textWidth = integerMember(*entry.json, "width", entry.place, 1, INT16_MAX, longest);
        if (select.textWidth < longest) {
            fail(entry.place + ".width", "narrower than its longest text");
        }
    }

    // Places all fields first and links them in a second loop, because a link may name a field
    // that stands later in the same array. Each element adds exactly one placement, so layout[i]
    // belongs to fields[i]. The second loop may hold references into the layout since it no longer
    // grows.
    void loadLayout(Entry& entry) {
        const Json* fields = member(*entry.json, "fields");
        const std::string place = entry.place + ".fields";
        if (fields == nullptr) fail(place, "missing");
        if (!fields->is_array()) fail(place, "not an array");
        if (fields->size() > static_cast<size_t>(schema::kMaxFields)) {
            fail(place, "more than 500 fields");
        }
        Record& definition = *entry.record;
        for (size_t i = 0; i < fields->size(); ++i) {
            definition.layout.push_back(
                placeField(definition, (*fields)[i], place + "[" + std::to_string(i) + "]"));
        }
        for (size_t i = 0; i < fields->size(); ++i) {
            linkField(definition, (*fields)[i], definition.layout[i],
                      place + "[" + std::to_string(i) + "]");
        }
    }

    // An element is either a bare field name, meaning a placement with all defaults, or an object
    // that names the field under "field". The definition passed in holds just the fields placed
    // before this one, so each pair is compared once.
    Placement placeField(const Record& definition, const Json& json, const std::string& place) {
        if (!json.is_string())
            checkObject(
                json, place,
                {"field", "split", "select", "format_field", "link", "record_link", "write_level"});
        const std::string name =
            json.is_string() ? json.get<std::string>() : textMember(json, "field", place);
        const Record* field = server_.fieldByName(name);
        if (field == nullptr) fail(place, "unknown field \"" + name + "\"");
        for (const Placement& placed : definition.layout) {
            const Record* other = server_.find(placed.field);
            if (other == field) fail(place, "field placed twice");
            // Within a definition a field is told apart by the low ten bits of its number, so
            // these must differ even when the full numbers do. Numbers 5 and 1029 clash: 1029 is
            // 1024 + 5, and both leave 5 under the mask.
            const int32_t mask = schema::kPositionMask;
            if ((other->shape.number & mask) == (field->shape.number & mask)) {
                fail(place, "its field number shares its low ten bits with " + other->name + "'s");
            }
        }
        Placement placement;
        placement.field = field->id;
        if (json.is_string()) return placement;
        placement.split = integerMember(json, "split", place, INT16_MIN, INT16_MAX, 0);
        // An absent level is different from a level of 0, so the member is set only when the key
        // is given and there is no fallback number.
        if (const Json* level = member(json, "write_level")) {
            placement.writeLevel = integer(*level, place + ".write_level", INT16_MIN, INT16_MAX);
        }
        if (member(json, "select") != nullptr) placement.select = selectFor(*field, json, place);
        return placement;
    }

    // The select list may come from any place in the document, as its record exists since
    // declareAll. The field's kind was set by loadShape, which has to run before this.
    int32_t selectFor(const Record& field, const Json& json, const std::string& place) {
        const Record* select = byFullName(textMember(json, "select", place));
        if (select == nullptr || select->role != Role::Select) {
            fail(place + ".select", "no select list of that name");
        }
        if (field.shape.kind == Kind::Double || field.shape.kind == Kind::Record) {
            fail(place + ".select", "a select list needs an integer or a text field");
        }
        return select->id;
    }

    // Runs after the whole layout is placed. A bare name has nothing to link. The select list was
    // already set by placeField, so the clash with a format field can be judged here.
    void linkField(const Record& definition, const Json& json, Placement& placement,
                   const std::string& place) {
        if (json.is_string()) return;
        placement.formatField = placedIn(definition, json, "format_field", place);
        placement.link = placedIn(definition, json, "link", place);
        placement.recordLink = placedIn(definition, json, "record_link", place);
        if (placement.formatField != 0 && placement.select != 0) {
            fail(place, "a field has a select list or a format field, not both");
        }
        const Record* format = server_.find(placement.formatField);
        if (format != nullptr && format->shape.kind != Kind::Record) {
            fail(place + ".format_field", "not a record field");
        }
    }

    // The field record a key names, which must be placed in the same definition; 0 without it.
    int32_t placedIn(const Record& definition, const Json& json, const char* key,
                     const std::string& place) {
        if (member(json, key) == nullptr) return 0;
        const Record* field = server_.fieldByName(textMember(json, key, place));
        // It is not enough that the field exists on the server: positionOf gives 0 when this
        // definition does not place it, and such a link is refused.
        if (field == nullptr || definition.positionOf(field->shape.number, server_) == 0) {
            fail(place + "." + key, "no field of that name in this definition");
        }
        return field->id;
    }

    void loadDefinitionOf(Entry& entry) {
        const std::string name = textMember(*entry.json, "definition", entry.place);
        const Record* definition = byFullName(name);
        const std::string place = entry.place + ".definition";
        if (definition == nullptr || definition->role != Role::Definition) {
            fail(place, "no definition of that name");
        }
        // A field, select list or definition written under "records" would skip the passes that
        // load its shape, texts or layout, so the built-in definitions are refused here.
        if (definition->builtIn) {
            fail(place, "records of the server's own definitions come from their sections");
        }
        entry.record->definition = definition->id;
        if (const Json* usable = member(*entry.json, "usable")) {
            if (!usable->is_boolean()) fail(entry.place + ".usable", "not true or false");
            entry.record->usable = usable->get<bool>();
        }
    }

    // Comes after all structure is loaded, so a value may name a record from any section,
    // including a later one.
    void loadAllValues() {
        // The list holds pointers so that the loops work on the vectors themselves and not on
        // copies.
        for (std::vector<Entry>* section : {&fields_, &selects_, &definitions_}) {
            for (Entry& entry : *section) loadValuesOf(entry, "values");
        }
        for (Entry& entry : records_) loadValuesOf(entry, "fields");
        // Just these two sections accept a "permissions" key; in the others checkObject has
        // already refused it.
        for (std::vector<Entry>* section : {&definitions_, &records_}) {
            for (Entry& entry : *section) {
                if (const Json* permissions = member(*entry.json, "permissions")) {
                    entry.record->permissions =
                        loadPermissions(*permissions, entry.place + ".permissions");
                }
            }
        }
    }

    // Serves both spellings of the same thing: "values" in fields, selects and definitions,
    // "fields" in plain records.
    void loadValuesOf(Entry& entry, const char* key) {
        const Json* values = member(*entry.json, key);
        if (values == nullptr) return;
        const std::string place = entry.place + "." + key;
        if (!values->is_object()) fail(place, "not an object");
        for (auto it = values->begin(); it != values->end(); ++it) {
            loadFieldValue(*entry.record, it.key(), it.value(), place + "." + it.key());
        }
    }

    // A key is tried as a tag first and as a field name second, so a name that can be read as a
    // tag is taken as a tag. A tag addresses one occurrence; a name addresses the whole field.
    void loadFieldValue(Record& record, const std::string& key, const Json& json,
                        const std::string& place) {
        FieldRef ref;
        if (const auto tag = tagFromKey(key)) {
            const int16_t code = resolve(server_, record.id, *tag, ref);
            if (code == status::kOccurrence) {
                fail(place, "occurrence outside the field's repeat area");
            }
            if (code != status::kOk) fail(place, "unknown field");
            // The name was set and checked for uniqueness from the entry's "name" key. Accepting
            // it here as well would get round that check.
            if (numberOf(*tag) == schema::kName) fail(place, "the name is the entry's \"name\"");
            loadValue(ref, json, place);
            return;
        }
        const Record* field = server_.fieldByName(key);
        const int32_t number = field == nullptr ? 0 : field->shape.number;
        // A name carries no occurrence, so the tag is built with 0, and AnyOrWhole lets that pass
        // for a repeat area too. A field that exists but is not part of this record's definition
        // also ends here as unknown.
        if (field == nullptr || resolve(server_, record.id, tagOf(number, 0), ref,
                                        Occurrences::AnyOrWhole) != status::kOk) {
            fail(place, "unknown field");
        }
        if (number == schema::kName) fail(place, "the name is the entry's \"name\"");
        if (field->shape.last == 0) {
            loadValue(ref, json, place);
            return;
        }
        // The reference resolved above stands for the whole area and is not used; each element
        // gets its own.
        loadOccurrences(record, field->shape, json, place);
    }

    // Element 0 goes to the area's first occurrence and so on. For an area from 1 to 3, up to
    // three values fit and json[1] becomes occurrence 2. A shorter array leaves the remaining
    // occurrences without a stored value.
    void loadOccurrences(Record& record, const Shape& shape, const Json& json,
                         const std::string& place) {
        if (!json.is_array()) fail(place, "a repeat area's values are an array");
        if (json.size() > static_cast<size_t>(shape.last - shape.first + 1)) {
            fail(place, "more values than the repeat area's occurrences");
        }
        for (size_t i = 0; i < json.size(); ++i) {
            FieldRef ref;
            // The status can be ignored: the caller has resolved the field for this record, and
            // the size check keeps the occurrence within the area.
            resolve(server_, record.id, tagOf(shape.number, shape.first + static_cast<int32_t>(i)),
                    ref);
            loadValue(ref, json[i], place + "[" + std::to_string(i) + "]");
        }
    }

    // The JSON type picks the conversion, and for a text the field's kind does too: in a record
    // field a text is the name of a record, elsewhere convertText reads it. The conversions report
    // a status code, which becomes a message at one point below.
    void loadValue(const FieldRef& ref, const Json& json, const std::string& place) {
        Value value;
        int16_t code = status::kOk;
        if (json.is_string() && ref.kind() == Kind::Record) {
            const Record* target = byFullName(json.get<std::string>());
            code = target == nullptr ? status::kNoSuchName
                                     : convertInteger(server_, ref, target->id, value);
        } else if (json.is_string()) {
            code = convertText(server_, ref, json.get<std::string>(), value);
        } else if (json.is_number_integer()) {
            const auto number = int32From(json);
            if (!number) fail(place, "an integer beyond 32 bits");
            code = convertInteger(server_, ref, *number, value, false);
        } else if (json.is_number_float()) {
            code = convertDouble(ref, json.get<double>(), value);
        } else {
            fail(place, "a value is a number or a text");
        }
        if (code != status::kOk) fail(place, lowerFirst(status::text(code)));
        // Stored under the tag that resolve put into the reference, not the key as written. If a
        // document gives one field both by tag and by name, the value visited last stays.
        ref.record->values[ref.tag] = value;
    }

    // Keys are permission codes, each with an optional "allowed" and "mask". Without "allowed" the
    // default of Permission holds; without "mask" it is 0. Two keys that read as the same code
    // leave the later one in force.
    Permissions loadPermissions(const Json& json, const std::string& place) {
        if (!json.is_object()) fail(place, "not an object");
        Permissions permissions;
        for (auto it = json.begin(); it != json.end(); ++it) {
            const std::string at = place + "." + it.key();
            const auto code = codeFromKey(it.key());
            if (!code) fail(at, "a permission code is a number");
            checkObject(it.value(), at, {"allowed", "mask"});
            Permission permission;
            if (const Json* allowed = member(it.value(), "allowed")) {
                if (!allowed->is_boolean()) fail(at + ".allowed", "not true or false");
                permission.allowed = allowed->get<bool>();
            }
            permission.mask = integerMember(it.value(), "mask", at, INT32_MIN, INT32_MAX, 0);
            permissions[*code] = permission;
        }
        return permissions;
    }

    const Record* byFullName(const std::string& name) const { return server_.findExact(name); }

    Server& server_;
    std::vector<Entry> fields_, selects_, definitions_, records_;
    std::set<std::string> names_;
    // Ids given in the document and those handed out by nextId. The schema's ids are not entered.
    std::set<int32_t> ids_;
    std::set<int32_t> numbers_;
    int32_t nextFree_ = schema::kFirstDocumentId;
};

std::string parseMessage(const char* what) {
    std::string message = what;
    const size_t start = message.find("] ");
    return start == std::string::npos ? message : message.substr(start + 2);
}

}  // namespace

// The server is handed over only after every pass has succeeded. When one throws, the unique_ptr
// frees the partly filled server, so a caller gets a complete server or a DocumentError.
std::unique_ptr<Server> loadDocument(std::string_view node, std::string_view text) {
    Json document;
    try {
        // Just the parsing is inside the try block. The passes therefore check a value's type
        // before reading it, since a library exception thrown there would not become a
        // DocumentError.
        document = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& error) {
        // A syntax error, or a number out of range (out_of_range), which is no parse_error.
        throw DocumentError("document: " + parseMessage(error.what()));
    }
    auto server = std::make_unique<Server>();
    server->node = std::string(node);
    Loader(*server).load(document);
    return server;
}

}  // namespace tessora
