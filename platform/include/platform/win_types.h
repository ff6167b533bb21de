/* Windows scalar types, HRESULT codes, GUIDs, BSTR and VARIANT as the 64-bit Windows headers
 * lay them out. Plain C, so that the public header and hosts written in C can use it. On
 * Windows this header is <windows.h> with COM and OLE Automation, and nothing of ours. */
#ifndef PLATFORM_WIN_TYPES_H
#define PLATFORM_WIN_TYPES_H

#ifdef _WIN32

/* Lean: the library needs none of the GDI, networking or shell declarations, and their macros
 * are names it might use. No min/max macros: they break std::min and std::max. */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#define WINPLAT_API

#else /* !_WIN32 */

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
#define WINAPI

#if defined(WINPLAT_BUILDING)
#define WINPLAT_API __attribute__((visibility("default")))
#else
#define WINPLAT_API
#endif

/* Sizes as on 64-bit Windows: long is 32-bit there, so LONG is never the Linux long. */
typedef int32_t HRESULT;
typedef int32_t SCODE;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t INT;
typedef int32_t BOOL;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef char CHAR;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef float FLOAT;
typedef double DOUBLE;
typedef int32_t DISPID;
typedef uint32_t LCID;
typedef double DATE;
typedef uint16_t VARTYPE;
typedef int16_t VARIANT_BOOL;
typedef char16_t OLECHAR;
typedef char16_t WCHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
/* Points at the first character; a 32-bit byte length sits just before it. */
typedef OLECHAR* BSTR;
/* A literal of OLECHARs. */
#define OLESTR(str) u##str

/* The constants below are typed like the Windows ones; C++ code is built with
 * -Wold-style-cast, so they cast the C++ way there. */
#ifdef __cplusplus
#define WINPLAT_CAST(type, value) (static_cast<type>(value))
#else
#define WINPLAT_CAST(type, value) ((type)(value))
#endif

#define TRUE 1
#define FALSE 0
#define VARIANT_TRUE WINPLAT_CAST(VARIANT_BOOL, -1)
#define VARIANT_FALSE WINPLAT_CAST(VARIANT_BOOL, 0)

#define SUCCEEDED(hr) (WINPLAT_CAST(HRESULT, hr) >= 0)
#define FAILED(hr) (WINPLAT_CAST(HRESULT, hr) < 0)

#define S_OK WINPLAT_CAST(HRESULT, 0x00000000)
#define S_FALSE WINPLAT_CAST(HRESULT, 0x00000001)
#define E_NOTIMPL WINPLAT_CAST(HRESULT, 0x80004001)
#define E_NOINTERFACE WINPLAT_CAST(HRESULT, 0x80004002)
#define E_POINTER WINPLAT_CAST(HRESULT, 0x80004003)
#define E_FAIL WINPLAT_CAST(HRESULT, 0x80004005)
#define E_UNEXPECTED WINPLAT_CAST(HRESULT, 0x8000FFFF)
#define E_OUTOFMEMORY WINPLAT_CAST(HRESULT, 0x8007000E)
#define E_INVALIDARG WINPLAT_CAST(HRESULT, 0x80070057)
#define CLASS_E_CLASSNOTAVAILABLE WINPLAT_CAST(HRESULT, 0x80040111)
#define DISP_E_UNKNOWNINTERFACE WINPLAT_CAST(HRESULT, 0x80020001)
#define DISP_E_MEMBERNOTFOUND WINPLAT_CAST(HRESULT, 0x80020003)
#define DISP_E_PARAMNOTFOUND WINPLAT_CAST(HRESULT, 0x80020004)
#define DISP_E_TYPEMISMATCH WINPLAT_CAST(HRESULT, 0x80020005)
#define DISP_E_UNKNOWNNAME WINPLAT_CAST(HRESULT, 0x80020006)
#define DISP_E_NONAMEDARGS WINPLAT_CAST(HRESULT, 0x80020007)
#define DISP_E_BADVARTYPE WINPLAT_CAST(HRESULT, 0x80020008)
#define DISP_E_EXCEPTION WINPLAT_CAST(HRESULT, 0x80020009)
#define DISP_E_OVERFLOW WINPLAT_CAST(HRESULT, 0x8002000A)
#define DISP_E_BADINDEX WINPLAT_CAST(HRESULT, 0x8002000B)
#define DISP_E_UNKNOWNLCID WINPLAT_CAST(HRESULT, 0x8002000C)
#define DISP_E_ARRAYISLOCKED WINPLAT_CAST(HRESULT, 0x8002000D)
#define DISP_E_BADPARAMCOUNT WINPLAT_CAST(HRESULT, 0x8002000E)
#define DISP_E_PARAMNOTOPTIONAL WINPLAT_CAST(HRESULT, 0x8002000F)

#define LOCALE_USER_DEFAULT WINPLAT_CAST(LCID, 0x0400)
#define LOCALE_SYSTEM_DEFAULT WINPLAT_CAST(LCID, 0x0800)

typedef struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
#ifdef __cplusplus
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
#else
typedef const GUID* REFGUID;
typedef const IID* REFIID;
typedef const CLSID* REFCLSID;
#endif

WINPLAT_API extern const IID IID_NULL;
WINPLAT_API extern const IID IID_IUnknown;
WINPLAT_API extern const IID IID_IDispatch;
/* References in C++, pointers in C, as on Windows. */
WINPLAT_API BOOL IsEqualGUID(REFGUID a, REFGUID b);

enum VARENUM {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000
};

#ifdef __cplusplus
struct IUnknown;
struct IDispatch;
#else
typedef struct IUnknown IUnknown;
typedef struct IDispatch IDispatch;
#endif

typedef struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
} SAFEARRAYBOUND;

typedef struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
} SAFEARRAY;

typedef struct CY {
    LONGLONG int64;
} CY;

struct tagVARIANT;
typedef struct tagVARIANT VARIANT;
typedef VARIANT VARIANTARG;

/* vt at offset 0, three reserved words, the value union at offset 8; 24 bytes, since the
 * union's widest member is two pointers. */
struct tagVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        VARIANT* pvarVal;
        void* byref;
        struct {
            void* pvRecord;
            void* pRecInfo;
        } brecord;
    };
};

#define V_VT(v) ((v)->vt)

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(HRESULT) == 4 && sizeof(LONG) == 4 && sizeof(ULONG) == 4, "32-bit scalars");
static_assert(sizeof(SHORT) == 2 && sizeof(VARTYPE) == 2 && sizeof(OLECHAR) == 2, "16-bit scalars");
static_assert(sizeof(VARIANT) == 24 && offsetof(VARIANT, lVal) == 8, "VARIANT layout");
static_assert(sizeof(GUID) == 16, "GUID layout");
#endif

#endif /* !_WIN32 */

#endif
