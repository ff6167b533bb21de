/* A host calculation written in plain C: its virtual table is a struct of function pointers
 * laid out by slot number, as a C host would build it. */
#ifndef TESTS_HOST_C_HOST_H
#define TESTS_HOST_C_HOST_H

#include "platform/win_types.h"

#ifdef __cplusplus
struct ICalculation;
extern "C" {
#else
typedef struct ICalculation ICalculation;
#endif

typedef struct CHost CHost;

CHost* c_host_create(void);
IUnknown* c_host_as_unknown(CHost* host);
ICalculation* c_host_as_calculation(CHost* host);
ULONG c_host_release(CHost* host);
LONG c_host_references(const CHost* host);
/* The last message put, narrowed; empty when none or null. */
const char* c_host_message(const CHost* host);
LONG c_host_position(const CHost* host);
int c_host_message_puts(const CHost* host);
/* Checks, from C, that each used entry sits at its slot. */
int c_host_layout_ok(void);

#ifdef __cplusplus
}
#endif

#endif
