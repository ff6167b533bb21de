/*
 * Builds a reference-counted COM object in plain C that keeps the last error message and position
 * put into it. Callers reach it through interface pointers, whose calls go by slot number into one
 * constant table shared by all instances. The c_host_ functions create the object, cast it to
 * those interfaces and read its fields directly, without adding a reference. Creation hands the
 * caller one reference, and the object frees itself when the count reaches zero.
 */
#include "c_host.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "platform/code_page.h"
#include "platform/ole_auto.h"

/* Order and size of the entries are the binary contract: 3 + 4 dispatch slots + 26 reserved ones
   put get_ErrorMessage at 33. The dispatch and reserved slots are null in kVtbl, so they must not
   be called. */
typedef struct CHostVtbl {
    HRESULT (*QueryInterface)(CHost* self, REFIID iid, void** object); /* 0 */
    ULONG (*AddRef)(CHost* self);                                      /* 1 */
    ULONG (*Release)(CHost* self);                                     /* 2 */
    void* dispatch[4];                                                 /* 3 to 6 */
    void* reserved7to32[26];
    HRESULT (*get_ErrorMessage)(CHost* self, BSTR* message);   /* 33 */
    HRESULT (*put_ErrorMessage)(CHost* self, BSTR message);    /* 34 */
    HRESULT (*get_ErrorPosition)(CHost* self, LONG* position); /* 35 */
    HRESULT (*put_ErrorPosition)(CHost* self, LONG position);  /* 36 */
    void* reserved37to84[48];
} CHostVtbl;

_Static_assert(offsetof(CHostVtbl, get_ErrorMessage) == 33 * sizeof(void*), "slot 33");
_Static_assert(offsetof(CHostVtbl, put_ErrorPosition) == 36 * sizeof(void*), "slot 36");
_Static_assert(sizeof(CHostVtbl) == 85 * sizeof(void*), "slots 0 to 84");

static const IID kCalculationIid = {0x3C8B53EF, 0xE39D, 0x11D2,
                                    {0xB9, 0x03, 0x00, 0x80, 0x5F, 0x71, 0x2C, 0x95}};

struct CHost {
    /* Must stay the first member, because a COM caller reads the table pointer from the object's
       own address. */
    const CHostVtbl* vtbl;
    LONG references;
    char message[4096];
    LONG position;
    int messagePuts;
};

static HRESULT queryInterface(CHost* self, REFIID iid, void** object) {
    if (IsEqualGUID(iid, &kCalculationIid) || IsEqualGUID(iid, &IID_IUnknown) ||
        IsEqualGUID(iid, &IID_IDispatch)) {
        *object = self;
        /* The pointer handed out carries its own reference, which the caller must release. */
        self->references++;
        return S_OK;
    }
    *object = NULL;
    return E_NOINTERFACE;
}

static ULONG addRef(CHost* self) { return (ULONG)++self->references; }

static ULONG release(CHost* self) {
    LONG left = --self->references;
    if (left == 0) free(self);
    return (ULONG)left;
}

static HRESULT getErrorMessage(CHost* self, BSTR* message) {
    OLECHAR wide[4096];
    /* With -1 as input length the count includes the terminating zero: "abc" converts to 4, giving
       3. A failed conversion gives 0 - 1 = -1 and so ends as a null BSTR, as an empty message
       does. */
    int length = self->message[0] == '\0'
                     ? 0
                     : MultiByteToWideChar(CP_ACP, 0, self->message, -1, wide, 4096) - 1;
    *message = length > 0 ? SysAllocStringLen(wide, (UINT)length) : NULL;
    return S_OK;
}

static HRESULT putErrorMessage(CHost* self, BSTR message) {
    int length = (int)SysStringLen(message);
    /* An explicit length means no terminator is written, so one byte is held back for it. A failed
       conversion returns 0, which leaves the message empty. */
    int written = length == 0 ? 0
                              : WideCharToMultiByte(CP_ACP, 0, message, length, self->message,
                                                    (int)sizeof self->message - 1, NULL, NULL);
    self->message[written] = '\0';
    /* Counts null and empty puts too. */
    self->messagePuts++;
    return S_OK;
}

static HRESULT getErrorPosition(CHost* self, LONG* position) {
    *position = self->position;
    return S_OK;
}

static HRESULT putErrorPosition(CHost* self, LONG position) {
    self->position = position;
    return S_OK;
}

static const CHostVtbl kVtbl = {
    queryInterface, addRef, release, {0}, {0}, getErrorMessage, putErrorMessage,
    getErrorPosition, putErrorPosition, {0}};

CHost* c_host_create(void) {
    CHost* host = (CHost*)calloc(1, sizeof(CHost));
    host->vtbl = &kVtbl;
    host->references = 1;
    /* Tells "no position put" apart from a put of 0. */
    host->position = -1;
    return host;
}

IUnknown* c_host_as_unknown(CHost* host) { return (IUnknown*)host; }
ICalculation* c_host_as_calculation(CHost* host) { return (ICalculation*)host; }
/* When this returns 0 the host is already freed and must not be read again. */
ULONG c_host_release(CHost* host) { return host->vtbl->Release(host); }
LONG c_host_references(const CHost* host) { return host->references; }
const char* c_host_message(const CHost* host) { return host->message; }
LONG c_host_position(const CHost* host) { return host->position; }
int c_host_message_puts(const CHost* host) { return host->messagePuts; }
int c_host_layout_ok(void) { return offsetof(CHostVtbl, put_ErrorMessage) == 34 * sizeof(void*); }
