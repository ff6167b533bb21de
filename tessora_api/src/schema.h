// The server's own schema, present on every server: the definitions of definition, field and
// select records, and the fields those records have.
#ifndef TESSORA_SCHEMA_H
#define TESSORA_SCHEMA_H

#include <cstdint>
#include <optional>

#include "model.h"

namespace tessora::schema {

// Ids below this one are the schema's; a document's records take ids from it on.
constexpr int32_t kFirstDocumentId = 100;

constexpr int32_t kDefinitionDef = 1;
constexpr int32_t kFieldDef = 2;
constexpr int32_t kSelectDef = 3;

// Field numbers of the schema's fields.
constexpr int32_t kName = 0x1002;
constexpr int32_t kSelectCount = 0x1006;
constexpr int32_t kSelectTexts = 0x1008;
constexpr int32_t kFieldNumber = 0x100A;
constexpr int32_t kFieldCount = 0x100B;
constexpr int32_t kFieldSplits = 0x1013;
constexpr int32_t kFieldRecords = 0x1016;
constexpr int32_t kFieldSelects = 0x1017;
constexpr int32_t kFieldPositions = 0x101D;
constexpr int32_t kFieldLinks = 0x1024;
constexpr int32_t kFieldRecordLinks = 0x102F;

constexpr int32_t kMaxFields = 500;
constexpr int32_t kMaxSelectTexts = 1000;
constexpr int32_t kPositionMask = 0x3FF;
constexpr int32_t kNameFieldId = 10;
constexpr int32_t kLongNameLimit = 60;
constexpr int32_t kOldNameLimit = 24;
constexpr int32_t kFieldNameLimit = 24;

void addTo(Server& server);
bool isSchemaNumber(int32_t number);
// The value a schema record's field takes from its layout, shape or texts; none for others.
std::optional<Value> derived(const Server& server, const Record& record, int32_t tag);

}  // namespace tessora::schema

#endif
