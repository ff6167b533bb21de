/* The historian client library's interface, as the library calls it. Record ids and field
 * tags are 32-bit; a field tag holds the field number in its upper 16 bits and an occurrence
 * in its lower bits. Most calls end with a status block whose first field is 0 on success. */
#ifndef TESSORA_API_H
#define TESSORA_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && defined(TESSORA_API_BUILDING)
/* Chosen when the client library itself is built on Windows; a program that uses it takes the
   dllimport form below. */
#define TESSORA_API __declspec(dllexport)
#elif defined(_WIN32)
#define TESSORA_API __declspec(dllimport)
#elif defined(TESSORA_API_BUILDING)
/* Keeps the functions exported even when the library is built with hidden visibility as the
   default. */
#define TESSORA_API __attribute__((visibility("default")))
#else
#define TESSORA_API
#endif

/* Status block: 12 bytes; only `err` is read by callers. */
typedef struct ERRSTAT {
    /* Callers test this for 0 after the call. The value conversions zero the whole block first, so
       a stale code cannot be read as a result. */
    int16_t err;
    /* Holds detail at offset 4: 2 + 2 + 8 bytes make the 12 without padding. */
    int16_t reserved;
    int32_t detail[2];
} ERRSTAT;

/* Length codes of the value calls. */
#define TESSORA_LENGTH_INT32 (-1)
/* Both codes are negative, so neither can be mistaken for a count of bytes. */
#define TESSORA_LENGTH_INT16 (-3)
/* The "no value" integer of the conversion calls. */
#define TESSORA_NO_VALUE (-2147483647 - 1) /* 0x80000000 */

/* Start and servers. */
TESSORA_API int32_t DaInitialize(int32_t flags);
TESSORA_API void DaShutdown(void);
TESSORA_API int16_t DaLookupAlias(const char* alias);
TESSORA_API int16_t DaAddServer(const char* command, ERRSTAT* st);
TESSORA_API void DaSetDefaultServer(int16_t server, ERRSTAT* st);
TESSORA_API void DaSelectServer(int16_t server, ERRSTAT* st);
TESSORA_API void GETDBVERSION(int32_t* value, int32_t* major, int32_t* minor, char* text,
                              int32_t size);

/* Names. */
TESSORA_API void DECODNAM(const char* name, int32_t length, int32_t* rec, ERRSTAT* st);
TESSORA_API void DECODFT(const char* name, int32_t length, int32_t* tag, ERRSTAT* st);
TESSORA_API void DECODRAF(const char* text, int32_t length, int32_t* rec, int32_t* tag,
                          ERRSTAT* st);
/* The record id goes in by address and is not const, so keep a copy if it is needed unchanged
   afterwards. No buffer size is passed either: the caller must supply room for the longest name. */
TESSORA_API void GETNAMDB(int32_t* rec, char* text, int16_t* length);
TESSORA_API void GETNAMDB_LNAME(int32_t* rec, char* text, int16_t* length);
TESSORA_API void GETFTDB_LNAME(int32_t rec, int32_t tag, char* text, int16_t* length);

/* Records and lists. */
TESSORA_API int32_t DEFINID(int32_t rec);
TESSORA_API int32_t RECTYPEOK(int32_t rec, int32_t type);
TESSORA_API void GETRECORDLIST(int32_t kind, int32_t rec, int32_t a, int32_t b, int32_t c,
                               const int32_t* filter, int32_t batch, int32_t* cursor,
                               int32_t* ids, int32_t d, int32_t e, int32_t f, int32_t* count);
/* Takes the same parameters in the same order as GETRECORDLIST. Neither has a status block, so
   there is no err to test after the call. */
TESSORA_API void GETRECORDLIST_LNAME(int32_t kind, int32_t rec, int32_t a, int32_t b, int32_t c,
                                     const int32_t* filter, int32_t batch, int32_t* cursor,
                                     int32_t* ids, int32_t d, int32_t e, int32_t f,
                                     int32_t* count);
TESSORA_API void NXTDFREC(int32_t zero, int32_t rec, int32_t* next);
TESSORA_API void NXTFREE(int32_t zero, int32_t* id);

/* Reading values. */
TESSORA_API void RDBVALS(int32_t rec, int32_t count, const int32_t* tags, const int32_t* lengths,
                         void* values, int32_t* errorIndex, ERRSTAT* st);
/* The read count is 16 bits wide here but 32 bits in RDBOCCS and MRDBOCCS; the variable passed
   must have the matching width. */
TESSORA_API void MRDBVALS(int32_t count, const int32_t* recTagPairs, const int32_t* lengths,
                          void* values, int16_t* read, ERRSTAT* st);
TESSORA_API void RDBOCCS(int32_t rec, int32_t tag, int32_t first, int32_t last, int32_t length,
                         void* buffer, int32_t* read, ERRSTAT* st);
/* Takes an array of buffer pointers, where RDBOCCS takes a single buffer. */
TESSORA_API void MRDBOCCS(int32_t rec, int32_t count, const int32_t* tags, const int32_t* lengths,
                          int32_t first, int32_t last, void** buffers, int32_t* read,
                          int32_t* errorIndex, ERRSTAT* st);
TESSORA_API void RDBASCII(int32_t rec, int32_t tag, char* buffer, int32_t size, int16_t* length,
                          ERRSTAT* st);
/* The result is 16 bits wide, while DB2LONG and DB2REID write 32 bits through their pointer. The
   three are not interchangeable for one variable. */
TESSORA_API void DB2SHRT(int32_t rec, int32_t tag, int16_t* value, ERRSTAT* st);
TESSORA_API void DB2LONG(int32_t rec, int32_t tag, int32_t* value, ERRSTAT* st);
TESSORA_API void DB2REID(int32_t rec, int32_t tag, int32_t* value, ERRSTAT* st);
TESSORA_API void FLDINFO(int32_t rec, int32_t tag, int32_t* out1, int32_t* width, int32_t* out3,
                         int32_t* out4, int32_t* out5, int32_t* out6, int32_t* out7, ERRSTAT* st);
/* An array parameter is only a pointer in C, so the compiler does not enforce the 120 bytes; the
   caller must provide them. */
TESSORA_API void FIELDDEFNINFO(int32_t rec, int32_t tag, int32_t which, uint8_t block[120],
                               int32_t* out, ERRSTAT* st);

/* Writing values. */
TESSORA_API void WDBVALS(int32_t rec, int32_t count, const int32_t* tags, const int32_t* lengths,
                         const void* values, int32_t* errorIndex, ERRSTAT* st);
TESSORA_API void WDBASCII(int32_t rec, int32_t tag, const char* text, int32_t length,
                          int32_t zero, ERRSTAT* st);
/* A wider argument is narrowed before the call is made: 40000 would arrive as -25536. Numbers
   outside -32768 to 32767 need LONG2DB. */
TESSORA_API void SHRT2DB(int32_t rec, int32_t tag, int16_t value, ERRSTAT* st);
TESSORA_API void LONG2DB(int32_t rec, int32_t tag, int32_t value, ERRSTAT* st);
TESSORA_API void REID2DB(int32_t rec, int32_t tag, int32_t value, ERRSTAT* st);
TESSORA_API void DUBL2DB(int32_t rec, int32_t tag, double value, ERRSTAT* st);
TESSORA_API void CHBF2DB(int32_t rec, int32_t tag, const char* buffer, int32_t length,
                         ERRSTAT* st);

/* Creating and deleting records. */
TESSORA_API void CREATEREC(int32_t id, int32_t definition, const char* name, int32_t length,
                           ERRSTAT* st);
TESSORA_API void MAKUSABL(int32_t rec, ERRSTAT* st);
TESSORA_API void MAKUNUSA(int32_t rec, ERRSTAT* st);
TESSORA_API void DELETREC(int32_t rec, ERRSTAT* st);

/* Rights and messages. */
TESSORA_API void GETWRITELEVEL(int32_t rec, int32_t tag, int32_t* level, ERRSTAT* st);
TESSORA_API void GETRECPERMIS(int32_t rec, int32_t code, int32_t* allowed, int32_t* mask,
                              ERRSTAT* st);
/* The status block is const and can still be examined afterwards. The 78 in the parameter is not
   checked by the compiler, so the buffer must really have that size. */
TESSORA_API void ERRMESS(const ERRSTAT* st, char text[78], int16_t* length);

/* Set-up and conversions. */
TESSORA_API void INISETC(void);
/* textToInteger accepts the number only when err is 0 and the value is not INT32_MIN, which equals
   TESSORA_NO_VALUE. A caller that tests err alone could take the "no value" integer for a number. */
TESSORA_API void ASCIIDB2I(int32_t rec, int32_t tag, const char* text, int32_t length,
                           int32_t* value, ERRSTAT* st);
/* integerText does not use the returned length as it stands: with a size of 600 it limits it to 0
   to 599, so -1 counts as 0 and 700 as 599, and then drops trailing blanks. The text is taken by
   that length, not by a terminator. */
TESSORA_API void I2ASCIIDB(int32_t rec, int32_t tag, int32_t value, char* text, int32_t size,
                           int16_t* length, ERRSTAT* st);
/* Reports failure through a one-byte flag instead of a status block, 0 meaning success. The
   conversions pass base 10 and also refuse INT32_MIN, so the text "-2147483648" does not become an
   integer even if it is read without error. */
TESSORA_API void ASCII2LONG(const char* text, int32_t length, int32_t base, int32_t* value,
                            int8_t* error);

#ifdef __cplusplus
}
#endif

#endif
