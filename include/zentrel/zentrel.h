/* The library's exported entry points. Every function has C linkage and lets no exception
 * escape. Integers are fixed-width: int32_t for the 32-bit integers, int16_t for the 16-bit
 * ones, uint8_t for the 8-bit flags; texts are NUL-terminated narrow strings in the thread's
 * ANSI code page. */
#ifndef ZENTREL_ZENTREL_H
#define ZENTREL_ZENTREL_H

#include <stdint.h>

#include "platform/win_types.h"

#ifdef __cplusplus
struct ICalculation;
extern "C" {
#else
typedef struct ICalculation ICalculation;
#endif

/* Only the names below are exported: on Linux by their visibility, on Windows by the module
 * definition file beside the sources (where visibility is not a thing). */
#if defined(ZENTREL_BUILDING) && !defined(_WIN32)
#define ZENTREL_API __attribute__((visibility("default")))
#else
#define ZENTREL_API
#endif

/* The calling convention of the C exports: the C default, spelt out so that a host built with
 * another default (stdcall, fastcall) still calls them right. The COM exports have the one
 * <objbase.h> gives them. */
#if defined(_WIN32)
#define ZENTREL_CALL __cdecl
#else
#define ZENTREL_CALL
#endif

/* The largest texts the simple-calculation exports write, terminating zero included. The
 * caller's buffers must hold at least this many bytes; longer messages are cut short. */
#define ZENTREL_NAME_BUFFER_SIZE 1220   /* "{record}:{field},offset" of 600-character parts */
#define ZENTREL_RECORD_BUFFER_SIZE 601
#define ZENTREL_FIELD_BUFFER_SIZE 601
#define ZENTREL_MESSAGE_BUFFER_SIZE 2048

/* Usage classes reported by next_parameter*. */
#define ZENTREL_USAGE_UNCLASSIFIED 0
#define ZENTREL_USAGE_INPUT 1
#define ZENTREL_USAGE_OUTPUT 2
#define ZENTREL_USAGE_INPUT_OUTPUT 3
#define ZENTREL_USAGE_PARTIAL_OUTPUT 4

/* The result codes of the script phases: 0 to 44 are errors, 45 success. */
#define ZENTREL_SUCCESS 45

/* Runs a calculation script for the host: parse and bind, load the inputs from the
 * calculation's parameters, execute, and store the written outputs after a clean run. Errors
 * reach the host as the calculation's error message and position. keltraxMode and
 * suppressTagSetValue are on when nonzero. */
ZENTREL_API void ZENTREL_CALL execute_zentrel_exx(ICalculation* calculation, int32_t keltraxMode,
                                                  const char* script, uint8_t timeShiftCalls,
                                                  int32_t suppressTagSetValue);

/* Contexts created afterwards use the alternative naming mode. */
ZENTREL_API void ZENTREL_CALL SetModeKeltrax(void);

/* Simple calculations: parse a script into a handle, list its parameters, get and set their
 * values, free it. Handles start at 1 and are never reused. */
ZENTREL_API void ZENTREL_CALL parse_simple_calc(const char* script, int32_t* handle,
                                                int32_t* errorPosition, char* message,
                                                int32_t* messageLength, IUnknown* host,
                                                int32_t unused);
ZENTREL_API void ZENTREL_CALL parse_simple_calc2(ICalculation* calculation, const char* script,
                                                 int32_t* handle);
ZENTREL_API void ZENTREL_CALL parse_simple_calc3(ICalculation* calculation, const char* script,
                                                 int32_t* handle, uint8_t timeShiftCalls);
ZENTREL_API void ZENTREL_CALL next_parameter(int32_t handle, char* name, int32_t* nameLength,
                                             int32_t* usage);
ZENTREL_API void ZENTREL_CALL next_parameter2(int32_t handle, char* name, char* record, char* field,
                                              int32_t* nameLength, int32_t* usage);
ZENTREL_API void ZENTREL_CALL next_parameter3(int32_t handle, char* name, char* record, char* field,
                                              int32_t* nameLength, int32_t* usage,
                                              double* timeOffset);
/* Both return 1 when no parameter has the name, else 0, or 2 for a VARIANT type the
 * conversion does not take. Note the order status, level. */
ZENTREL_API int32_t ZENTREL_CALL get_param_value(int32_t handle, const char* name, VARIANT* value,
                                                 int16_t* status, int16_t* level);
ZENTREL_API int32_t ZENTREL_CALL set_param_value(int32_t handle, const char* name, VARIANT value,
                                                 int16_t status, int16_t level);
ZENTREL_API void ZENTREL_CALL free_simple_calc(int32_t handle);

/* The historian client library's start and end. */
ZENTREL_API void ZENTREL_CALL InitDataSourceConnections(void);
ZENTREL_API void ZENTREL_CALL CloseDataSourceConnections(void);

/* Resolves "record field" on the server the client library has selected: the record id (0
 * when the text does not decode), the field tag and the field's definition word (0 when
 * unknown). */
ZENTREL_API void ZENTREL_CALL lookup_record_and_field(const char* text, int32_t* record,
                                                      int32_t* fieldTag, int32_t* fieldInfo);

/* Catalogue lists. Texts are string values (VARIANT type 8); the result is an array of string
 * values (type 0x200C), a string value holding a message, or the empty value. `reserved` is
 * not read. Out values are overwritten without releasing what they held. */
ZENTREL_API VARIANT ZENTREL_CALL TessoraTagList(VARIANT* node, VARIANT* reserved,
                                                VARIANT* definition);
ZENTREL_API VARIANT ZENTREL_CALL TessoraRepositoryList(VARIANT* node, VARIANT* reserved,
                                                       VARIANT* record);
ZENTREL_API VARIANT ZENTREL_CALL TessoraFieldList(VARIANT* node, VARIANT* reserved,
                                                  VARIANT* record);
ZENTREL_API VARIANT ZENTREL_CALL TessoraFieldList2(VARIANT* node, VARIANT* reserved,
                                                   VARIANT* record, int32_t selector);
ZENTREL_API VARIANT ZENTREL_CALL TessoraFormatList(VARIANT* node, VARIANT* reserved,
                                                   VARIANT* definition, VARIANT* units,
                                                   VARIANT* plantAreas, VARIANT* hasGraphMaximum,
                                                   VARIANT* hasGraphMinimum);
ZENTREL_API VARIANT ZENTREL_CALL TessoraTagDefinitions(VARIANT* node, VARIANT* reserved,
                                                       VARIANT* branches);

/* A tag's value field, units (a 65-byte buffer) and history field (may be null), as record
 * names; the result is a code: 0 done, 1 no server, 2 tag not decodable, 3 no map record,
 * 4 map unreadable, 6 no value field. The field and history buffers receive at most
 * ZENTREL_CATALOGUE_NAME_SIZE bytes, NUL included: the client library's longest name (60
 * characters) and its NUL; a longer name reported by the client is cut to it. */
#define ZENTREL_CATALOGUE_NAME_SIZE 61
ZENTREL_API int32_t ZENTREL_CALL TessoraFieldUnitHist(const char* node, int32_t reserved,
                                                      const char* tag, char* field, char* units,
                                                      char* historyField);
ZENTREL_API int32_t ZENTREL_CALL TessoraFieldAndUnits(const char* node, int32_t reserved,
                                                      const char* tag, char* field, char* units);
/* The same for a tag or a "record field" reference; a reference's text is overwritten with
 * the record's name, never with more bytes than the reference's own text held. */
ZENTREL_API int32_t ZENTREL_CALL TessoraFieldUnitHist2(const char* node, int32_t reserved,
                                                       char* tag, char* field, char* units,
                                                       char* historyField);

/* Tag validation: the record id, field tag, definition id, field information words and a
 * spare word (outputs set to 0 on entry; a null one is skipped); a boolean value 1 when valid,
 * else a string value holding a message. fieldName may be null; its tag goes to
 * secondFieldTag. The reference "record field" must fit 600 bytes with its NUL: a longer one
 * answers "Record Name and Field Name too long." and is not sent to the server. */
ZENTREL_API VARIANT ZENTREL_CALL TessoraTagValidate3(const char* node, int32_t reserved,
                                                     const char* record, const char* field,
                                                     int32_t* recordId, int32_t* fieldTag,
                                                     int32_t* definitionId, int32_t* fieldInfo,
                                                     int32_t* word42, int32_t* word40,
                                                     int32_t* spare, const char* fieldName,
                                                     int32_t* secondFieldTag);
ZENTREL_API VARIANT ZENTREL_CALL TessoraTagValidate2(VARIANT* node, int32_t* reserved,
                                                     VARIANT* record, VARIANT* field,
                                                     int32_t* recordId, int32_t* fieldTag,
                                                     int32_t* definitionId, int32_t* fieldInfo,
                                                     int32_t* word42, int32_t* word40,
                                                     int32_t* spare, const char* fieldName,
                                                     int32_t* secondFieldTag);
ZENTREL_API VARIANT ZENTREL_CALL TessoraTagValidate(VARIANT* node, int32_t* reserved,
                                                    VARIANT* record, VARIANT* field,
                                                    int32_t* recordId, int32_t* fieldTag,
                                                    int32_t* definitionId, int32_t* fieldInfo,
                                                    int32_t* word42, int32_t* word40,
                                                    int32_t* spare);
/* TessoraTagValidate2 and the caller's right of the given access kind on the field; rights
 * are asked for only when the reference validated (a message, or the boolean 0 of a node
 * without a server, is answered as it is). */
ZENTREL_API VARIANT ZENTREL_CALL TessoraTagValidate4(VARIANT* node, int32_t* reserved,
                                                     VARIANT* record, VARIANT* field,
                                                     int32_t* recordId, int32_t* fieldTag,
                                                     int32_t* definitionId, int32_t* fieldInfo,
                                                     int32_t* word42, int32_t* word40,
                                                     int32_t* spare, const char* fieldName,
                                                     int32_t* secondFieldTag, int32_t* accessKind);

/* Tag administration: the empty value on success, else a string value holding a message. */
ZENTREL_API VARIANT ZENTREL_CALL TessoraCreateTag(VARIANT* node, VARIANT* reserved,
                                                  VARIANT* definition, VARIANT* name,
                                                  VARIANT* description, VARIANT* valueFormat,
                                                  VARIANT* repository, VARIANT* units,
                                                  VARIANT* plantArea, double* graphMinimum,
                                                  double* graphMaximum);
ZENTREL_API VARIANT ZENTREL_CALL TessoraDeleteTag(VARIANT* node, VARIANT* reserved,
                                                  VARIANT* record);

/* Calculation tags, whose script is stored in lines of 80 characters. */
ZENTREL_API VARIANT ZENTREL_CALL CreateCalcTag(VARIANT* node, VARIANT* reserved,
                                               VARIANT* definition, VARIANT* name,
                                               VARIANT* description, VARIANT* valueFormat,
                                               VARIANT* script, VARIANT* units, VARIANT* plantArea,
                                               double* graphMinimum, double* graphMaximum,
                                               VARIANT* stepped);
ZENTREL_API VARIANT ZENTREL_CALL UpdateCalcTag(VARIANT* node, VARIANT* reserved, VARIANT* name,
                                               VARIANT* description, VARIANT* valueFormat,
                                               VARIANT* script, VARIANT* units, VARIANT* plantArea,
                                               double* graphMinimum, double* graphMaximum,
                                               VARIANT* stepped);
ZENTREL_API VARIANT ZENTREL_CALL ReadCalcTagFields(VARIANT* node, VARIANT* reserved, VARIANT* name,
                                                   VARIANT* description, VARIANT* graphMinimum,
                                                   VARIANT* graphMaximum, VARIANT* stepped,
                                                   VARIANT* valueFormat, VARIANT* plantArea,
                                                   VARIANT* units, VARIANT* script);

/* COM in-process server exports; the library registers no classes. */
ZENTREL_API HRESULT STDAPICALLTYPE DllCanUnloadNow(void);
ZENTREL_API HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classId, REFIID iid, void** object);
ZENTREL_API HRESULT STDAPICALLTYPE DllRegisterServer(void);

#ifdef __cplusplus
}
#endif

#endif
