/*
 * Maps a status code to a fixed English message, with one case for each code that status.h
 * defines.
 */
#include "status.h"

namespace tessora::status {

// The texts are string literals, so the pointers stay valid for the whole run and must not be
// freed or written to. A code added to status.h needs a case here, or it reads as unknown; two
// codes with the same number would not compile.
const char* text(int32_t code) {
    switch (code) {
    case kOk: return "No error";
    case kNoServer: return "No historian server is selected";
    case kNoRecord: return "No record has that id";
    case kNoSuchName: return "No record or value of that name";
    case kBufferTooSmall: return "The text does not fit the buffer";
    case kNoSuchField: return "No field of that name";
    case kIdTaken: return "The record id is already in use";
    case kNotInDefinition: return "The field is not part of the record's definition";
    case kOccurrence: return "Occurrence outside the field's repeat area";
    case kDoesNotFit: return "The value does not fit the field's type or range";
    case kNameTooLong: return "The record name is too long";
    case kBadName: return "The record name is empty or holds blanks";
    case kNameInUse: return "Another record has that name";
    case kNotAValue: return "The text is not a value of the field";
    case kRecordUsable: return "The record is usable: make it unusable first";
    case kSchemaRecord: return "The record belongs to the server's schema";
    case kNotADefinition: return "The record is not a definition";
    case kRefused: return "Call refused: an argument breaks the calling rules";
    case kNodeNotFound: return "No historian server answers at that node";
    case kBadCommand: return "The add-server command is not understood";
    case kNoPermission: return "The server knows no such permission code";
    case kIdOutOfRange: return "The record id is outside the server's range";
    case kWrongRecordKind: return "The record is not of the kind the field refers to";
    case kNoWriteLevel: return "The field has no write-level restriction";
    // Success has a text of its own, so null tells of an unknown code and not of kOk.
    default: return nullptr;
    }
}

}  // namespace tessora::status
