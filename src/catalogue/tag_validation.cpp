// The tag validation exports: whether a "record field" reference exists on the node's server,
// what the client library tells of its field, and, for TessoraTagValidate4, whether the caller
// has a kind of access to it.
#include <algorithm>
#include <cstring>
#include <string>

#include "catalogue/catalogue.h"
#include "com/bstr_text.h"
#include "com/export_guard.h"
#include "platform/afx_module.h"
#include "platform/ole_auto.h"
#include "zentrel/zentrel.h"

namespace {

const char kRequired[] = "Node Name and Record Name Required.";
// The reference is built in a buffer of kReferenceSize bytes; one that does not fit is
// refused rather than cut, which would validate another reference.
const char kTooLong[] = "Record Name and Field Name too long.";
const char kInvalidKind[] = "Access denied due to invalid parameter type!";
const char kDenied[] = "Access denied!";

constexpr size_t kReferenceSize = 600;
constexpr uint32_t kIdMask = 0x801FFFFFu;
constexpr int16_t kNoWriteRestriction = -1023;

int32_t textLength(const char* text) {
    return static_cast<int32_t>(std::min<size_t>(std::strlen(text), INT32_MAX));
}

int32_t masked(int32_t id) { return static_cast<int32_t>(static_cast<uint32_t>(id) & kIdMask); }

// The seven outputs, each the caller's integer or, where the caller gave none, one of ours.
class Outputs {
public:
    Outputs(int32_t* recordId, int32_t* fieldTag, int32_t* definitionId, int32_t* fieldInfo,
            int32_t* word42, int32_t* word40, int32_t* spare) noexcept
        : slots_{recordId, fieldTag, definitionId, fieldInfo, word42, word40, spare} {
        for (size_t i = 0; i < kCount; ++i) {
            if (slots_[i] == nullptr) slots_[i] = &absent_[i];
            *slots_[i] = 0;
        }
    }
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;

    int32_t& recordId() { return *slots_[0]; }
    int32_t& fieldTag() { return *slots_[1]; }
    int32_t& definitionId() { return *slots_[2]; }
    int32_t& fieldInfo() { return *slots_[3]; }
    int32_t& word42() { return *slots_[4]; }
    int32_t& word40() { return *slots_[5]; }
    int32_t& spare() { return *slots_[6]; }

private:
    static constexpr size_t kCount = 7;
    int32_t* slots_[kCount];
    int32_t absent_[kCount] = {};
};

VARIANT statusMessage(const ERRSTAT& status) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = statusText(status);
    return value;
}

bool isGranted(const VARIANT& result) { return result.vt == VT_BOOL && result.boolVal != 0; }

// "record field" in the reference buffer; false when it would not fit.
bool joinReference(const char* record, const char* field, char (&reference)[kReferenceSize]) {
    const size_t recordLength = std::strlen(record);
    const size_t fieldLength = std::strlen(field);
    if (recordLength + 1 + fieldLength >= kReferenceSize) return false;
    std::memcpy(reference, record, recordLength);
    reference[recordLength] = ' ';
    std::memcpy(reference + recordLength + 1, field, fieldLength);
    reference[recordLength + 1 + fieldLength] = '\0';
    return true;
}

int32_t blockWord32(const uint8_t* block, size_t offset) {
    int32_t value = 0;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

int32_t blockWord16(const uint8_t* block, size_t offset) {
    int16_t value = 0;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

// Decodes the reference and reads its field's definition into the outputs; false, with the
// client library's code in `status`, when either fails.
bool describeReference(const char* reference, Outputs& out, ERRSTAT& status) {
    DECODRAF(reference, textLength(reference), &out.recordId(), &out.fieldTag(), &status);
    if (status.err != 0) {
        out.recordId() = 0;
        return false;
    }
    uint8_t block[120] = {};
    int32_t blockOut = 0;
    FIELDDEFNINFO(out.recordId(), out.fieldTag(), -1, block, &blockOut, &status);
    if (status.err != 0) return false;
    out.fieldInfo() = blockWord32(block, 20);
    out.definitionId() = DEFINID(out.recordId());
    out.word42() = blockWord16(block, 42);
    out.word40() = blockWord16(block, 40);
    out.recordId() = masked(out.recordId());
    out.definitionId() = masked(out.definitionId());
    out.spare() = 0;
    return true;
}

// The optional second field name's tag; its status is the call's, so a name that does not
// decode turns the answer into the client library's message.
void decodeSecondField(const char* fieldName, int32_t* secondFieldTag, ERRSTAT& status) {
    if (fieldName == nullptr || fieldName[0] == '\0') {
        if (secondFieldTag != nullptr) *secondFieldTag = 0;
        return;
    }
    int32_t tag = 0;
    DECODFT(fieldName, textLength(fieldName), &tag, &status);
    if (secondFieldTag != nullptr) *secondFieldTag = tag;
}

VARIANT validate(const char* node, const char* record, const char* field, Outputs& out,
                 const char* fieldName, int32_t* secondFieldTag) {
    if (node == nullptr || record == nullptr || field == nullptr) return stringValue(kRequired);
    ERRSTAT status{};
    VARIANT result = booleanValue(0);
    if (chooseServer(node, status)) {
        char reference[kReferenceSize];
        if (!joinReference(record, field, reference)) return stringValue(kTooLong);
        if (describeReference(reference, out, status)) {
            decodeSecondField(fieldName, secondFieldTag, status);
            result = booleanValue(1);
        }
    }
    if (status.err != 0) return statusMessage(status);
    return result;
}

// The write-level rule: each level needs more bits of the record's permission mask.
bool writeLevelAllows(int32_t level, int32_t mask) {
    auto has = [mask](int32_t bits) { return (mask & bits) == bits; };
    switch (level) {
        case 0: return has(0x002);
        case 1: return has(0x202);
        case 2: return has(0x602);
        default: return false;
    }
}

// The permission code an access kind asks for; 0 for a kind that is never granted.
int32_t permissionCode(int32_t kind) {
    switch (kind) {
        case 1: return 1;
        case 2:
        case 6: return 0x602;
        case 3: return 0x603;
        default: return 0;
    }
}

VARIANT checkAccess(int32_t record, int32_t fieldTag, int32_t kind) {
    int32_t level = 0;
    ERRSTAT status{};
    GETWRITELEVEL(record, fieldTag, &level, &status);
    if (status.err == kNoWriteRestriction) return booleanValue(1);
    if (status.err != 0) return statusMessage(status);
    const int32_t code = permissionCode(kind);
    if (code == 0) return stringValue(kInvalidKind);
    int32_t allowed = 0;
    int32_t mask = 0;
    GETRECPERMIS(record, code, &allowed, &mask, &status);
    if (status.err != 0) return statusMessage(status);
    const bool granted = kind == 1 ? allowed != 0 : writeLevelAllows(level, mask);
    return granted ? booleanValue(1) : stringValue(kDenied);
}

// The text of an automation argument: present only for a string value with a string.
class TextArgument {
public:
    explicit TextArgument(const VARIANT* value) {
        present_ = value != nullptr && value->vt == VT_BSTR && value->bstrVal != nullptr;
        if (present_) text_ = ansiFromBstr(value->bstrVal);
    }
    const char* get() const { return present_ ? text_.c_str() : nullptr; }

private:
    std::string text_;
    bool present_ = false;
};

// Runs an export under the module state; only running out of memory can throw, and it ends
// the call with the empty value.
template <class Work>
VARIANT validationCall(Work&& work) noexcept {
    try {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        return work();
    } catch (...) {
        VARIANT empty;
        VariantInit(&empty);
        return empty;
    }
}

}  // namespace

ZENTREL_EXPORT VARIANT TessoraTagValidate3(const char* node, int32_t /*reserved*/,
                                           const char* record, const char* field,
                                           int32_t* recordId, int32_t* fieldTag,
                                           int32_t* definitionId, int32_t* fieldInfo,
                                           int32_t* word42, int32_t* word40, int32_t* spare,
                                           const char* fieldName, int32_t* secondFieldTag) {
    return validationCall([&] {
        Outputs out(recordId, fieldTag, definitionId, fieldInfo, word42, word40, spare);
        return validate(node, record, field, out, fieldName, secondFieldTag);
    });
}

ZENTREL_EXPORT VARIANT TessoraTagValidate2(VARIANT* node, int32_t* reserved, VARIANT* record,
                                           VARIANT* field, int32_t* recordId, int32_t* fieldTag,
                                           int32_t* definitionId, int32_t* fieldInfo,
                                           int32_t* word42, int32_t* word40, int32_t* spare,
                                           const char* fieldName, int32_t* secondFieldTag) {
    return validationCall([&] {
        const TextArgument nodeText(node), recordText(record), fieldText(field);
        return TessoraTagValidate3(nodeText.get(), reserved != nullptr ? *reserved : 0,
                                   recordText.get(), fieldText.get(), recordId, fieldTag,
                                   definitionId, fieldInfo, word42, word40, spare, fieldName,
                                   secondFieldTag);
    });
}

ZENTREL_EXPORT VARIANT TessoraTagValidate(VARIANT* node, int32_t* reserved, VARIANT* record,
                                          VARIANT* field, int32_t* recordId, int32_t* fieldTag,
                                          int32_t* definitionId, int32_t* fieldInfo,
                                          int32_t* word42, int32_t* word40, int32_t* spare) {
    return TessoraTagValidate2(node, reserved, record, field, recordId, fieldTag, definitionId,
                               fieldInfo, word42, word40, spare, nullptr, nullptr);
}

// Rights are asked for only on a reference that validated: a message, or the boolean 0 of a
// node without a server, is the answer as it is.
ZENTREL_EXPORT VARIANT TessoraTagValidate4(VARIANT* node, int32_t* /*reserved*/,
                                           VARIANT* record, VARIANT* field,
                                           int32_t* recordId, int32_t* fieldTag,
                                           int32_t* definitionId, int32_t* fieldInfo,
                                           int32_t* word42, int32_t* word40, int32_t* spare,
                                           const char* fieldName, int32_t* secondFieldTag,
                                           int32_t* accessKind) {
    return validationCall([&] {
        const TextArgument nodeText(node), recordText(record), fieldText(field);
        Outputs out(recordId, fieldTag, definitionId, fieldInfo, word42, word40, spare);
        VARIANT result = validate(nodeText.get(), recordText.get(), fieldText.get(), out,
                                  fieldName, secondFieldTag);
        if (!isGranted(result)) return result;
        return checkAccess(out.recordId(), out.fieldTag(),
                           accessKind != nullptr ? *accessKind : 0);
    });
}
