// Writing a server back as the document it is loaded from: the schema's own records are left
// out, ids are written, and values by field name (raw tags only for schema records).
#include "document.h"
#include "fields.h"
#include "json_form.h"
#include "schema.h"
#include "status.h"

namespace tessora {
namespace {

// Turns a server into one JSON document in a single walk over its records, sorting them by role
// into the four sections the loader knows. Each method mirrors a loading step and must keep to its
// rules: a key that the loader refuses for some kind of record must not be written for it.
class Saver {
public:
    explicit Saver(Server& server) : server_(server) {}

    Json save() {
        Json document = Json::object();
        document["version"] = version();
        // Left out when it equals the default, which is also what the loader falls back to.
        if (server_.maxRecordId != Server::kDefaultMaxRecordId) {
            document["max_record_id"] = server_.maxRecordId;
        }
        if (!server_.permissions.empty()) {
            document["permissions"] = permissions(server_.permissions);
        }
        Json fields = Json::array(), selects = Json::array(), definitions = Json::array(),
             records = Json::array();
        for (const auto& [key, record] : server_.records()) {
            // The loader adds the schema's records itself before it reads the document; written
            // out, their names would be refused as duplicates.
            if (record.builtIn) continue;
            switch (record.role) {
            case Role::Field: fields.push_back(field(record)); break;
            case Role::Select: selects.push_back(select(record)); break;
            case Role::Definition: definitions.push_back(definition(record)); break;
            case Role::Plain: records.push_back(plain(record)); break;
            }
        }
        document["fields"] = fields;
        document["selects"] = selects;
        document["definitions"] = definitions;
        document["records"] = records;
        return document;
    }

private:
    Json version() const {
        Json json = Json::object();
        json["major"] = server_.version.major;
        json["minor"] = server_.version.minor;
        if (!server_.version.text.empty()) json["text"] = server_.version.text;
        return json;
    }

    // Codes become object keys and so must be texts. Both they and the masks are written in
    // hexadecimal, and "allowed" is written even when it equals the default.
    static Json permissions(const Permissions& all) {
        Json json = Json::object();
        for (const auto& [code, permission] : all) {
            Json entry = Json::object();
            entry["allowed"] = permission.allowed;
            entry["mask"] = hexText(permission.mask, 1);
            json[hexText(code, 1)] = entry;
        }
        return json;
    }

    // Writing the id keeps it stable across a reload. Without it the loader would pick a free one,
    // and references stored as plain numbers could point to another record.
    static Json head(const Record& record) {
        Json json = Json::object();
        json["name"] = record.name;
        json["id"] = record.id;
        return json;
    }

    Json field(const Record& record) {
        Json json = head(record);
        const Shape& shape = record.shape;
        json["number"] = hexText(shape.number, 4);
        json["kind"] = kindName(shape.kind);
        // The loader refuses a width on any other kind and demands one here.
        if (shape.kind == Kind::Text) json["width"] = shape.width;
        // Just the last occurrence is written, since the loader starts the area at 1. A last of 0
        // means no repeat area, and the key must then be absent because 0 is out of its range.
        if (shape.last > 0) json["occurrences"] = shape.last;
        const Record* refers = server_.find(shape.refers);
        if (refers != nullptr) json["refers"] = refers->name;
        addRawValues(json, record);
        return json;
    }

    Json select(const Record& record) {
        Json json = head(record);
        json["width"] = record.textWidth;
        json["texts"] = record.texts;
        addRawValues(json, record);
        return json;
    }

    Json definition(const Record& record) {
        Json json = head(record);
        Json fields = Json::array();
        for (const Placement& placement : record.layout) fields.push_back(placed(placement));
        json["fields"] = fields;
        if (!record.permissions.empty()) json["permissions"] = permissions(record.permissions);
        addRawValues(json, record);
        return json;
    }

    // The reverse of placeField and linkField: a placement with nothing but defaults shrinks to
    // the bare field name, and otherwise just the settings that differ are written. The write
    // level is tested for presence, so a level of 0 is still written.
    Json placed(const Placement& placement) const {
        const std::string name = nameOf(placement.field);
        const bool plain = placement.split == 0 && placement.select == 0 &&
                           placement.formatField == 0 && placement.link == 0 &&
                           placement.recordLink == 0 && !placement.writeLevel;
        if (plain) return name;
        Json json = Json::object();
        json["field"] = name;
        if (placement.split != 0) json["split"] = placement.split;
        if (placement.select != 0) json["select"] = nameOf(placement.select);
        if (placement.formatField != 0) json["format_field"] = nameOf(placement.formatField);
        if (placement.link != 0) json["link"] = nameOf(placement.link);
        if (placement.recordLink != 0) json["record_link"] = nameOf(placement.recordLink);
        if (placement.writeLevel) json["write_level"] = *placement.writeLevel;
        return json;
    }

    // Omits what the loader assumes anyway: "usable" appears when false, and "fields" and
    // "permissions" when they hold something.
    Json plain(const Record& record) {
        Json json = head(record);
        json["definition"] = nameOf(record.definition);
        if (!record.usable) json["usable"] = false;
        Json fields = fieldValues(record);
        if (!fields.empty()) json["fields"] = fields;
        if (!record.permissions.empty()) json["permissions"] = permissions(record.permissions);
        return json;
    }

    // A record's stored values by field name, in its definition's order; a repeat area as an
    // array from its first occurrence to its last one stored.
    Json fieldValues(const Record& record) {
        Json json = Json::object();
        const Record* definition = server_.find(record.definition);
        for (const Placement& placement : definition->layout) {
            const Record* field = server_.find(placement.field);
            const Shape& shape = field->shape;
            // Values are ordered by tag, so the occurrences of one field lie side by side between
            // the tags of its first and last one. Without a repeat area both bounds are the same
            // tag and the range holds one value at most.
            const auto begin = record.values.lower_bound(tagOf(shape.number, shape.first));
            const auto end = record.values.upper_bound(tagOf(shape.number, shape.last));
            if (begin == end) continue;
            if (shape.last == 0) {
                json[field->name] = valueJson(record, begin->first, begin->second);
                continue;
            }
            Json occurrences = Json::array();
            // Safe to step back from end, since the empty range was skipped above.
            const int32_t last = occurrenceOf(std::prev(end)->first);
            for (int32_t occurrence = shape.first; occurrence <= last; ++occurrence) {
                const int32_t tag = tagOf(shape.number, occurrence);
                const auto stored = record.values.find(tag);
                // Gaps must be filled because the loader takes the occurrence from the position in
                // the array. With 1 and 3 stored, the array needs an empty second element, or the
                // third value would come back as occurrence 2.
                const Value value =
                    stored == record.values.end() ? emptyValue(shape.kind) : stored->second;
                occurrences.push_back(valueJson(record, tag, value));
            }
            json[field->name] = occurrences;
        }
        return json;
    }

    // Keys are full tags of eight hexadecimal digits, which the loader tries before field names.
    // Each occurrence thus has its own key and no array is needed.
    void addRawValues(Json& json, const Record& record) {
        if (record.values.empty()) return;
        Json values = Json::object();
        for (const auto& [tag, value] : record.values) {
            values[hexText(tag, 8)] = valueJson(record, tag, value);
        }
        json["values"] = values;
    }

    // A value as the loader reads it back to the same value: record ids by name and select
    // indexes by text only where those read back to the same number.
    Json valueJson(const Record& record, int32_t tag, const Value& value) {
        if (const std::string* text = std::get_if<std::string>(&value)) return *text;
        if (const double* real = std::get_if<double>(&value)) return *real;
        const int32_t number = std::get<int32_t>(value);
        FieldRef ref;
        // A tag that does not resolve for this record gives no kind to judge by, so the bare
        // number is written.
        if (resolve(server_, record.id, tag, ref) != status::kOk) return number;
        Value checked;
        const Record* target = server_.find(number);
        // The loader passes a named record through the same convertInteger, so a name it would
        // refuse there is written as a number instead. Zero and ids without a record stay numbers
        // too.
        if (ref.kind() == Kind::Record && number != 0 && target != nullptr &&
            convertInteger(server_, ref, number, checked) == status::kOk) {
            return target->name;
        }
        const Record* list = selectOf(server_, ref);
        // Indexes count from 1: number 2 gives texts[1]. Zero or a number past the end of the list
        // has no text and is written as it is.
        if (list != nullptr && number > 0 && static_cast<size_t>(number) <= list->texts.size()) {
            return list->texts[static_cast<size_t>(number - 1)];
        }
        return number;
    }

    // An id without a record is written as its decimal text, so the output still shows what was
    // referred to.
    std::string nameOf(int32_t id) const {
        const Record* record = server_.find(id);
        return record == nullptr ? std::to_string(id) : record->name;
    }

    Server& server_;
};

}  // namespace

std::string saveDocument(Server& server) {
    // Indents by two blanks. The replace handler puts the Unicode replacement character in place
    // of invalid UTF-8 bytes, where the library's default would throw and no document would be
    // written.
    return Saver(server).save().dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace tessora
