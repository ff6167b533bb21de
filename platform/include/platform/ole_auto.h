/* BSTR and VARIANT functions of OLE Automation. On Windows: <oleauto.h>. */
#ifndef PLATFORM_OLE_AUTO_H
#define PLATFORM_OLE_AUTO_H

#include "platform/win_types.h"

#ifndef _WIN32

#ifdef __cplusplus
extern "C" {
#endif

WINPLAT_API BSTR SysAllocString(const OLECHAR* text);
WINPLAT_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
WINPLAT_API BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length);
WINPLAT_API UINT SysStringLen(BSTR text);
WINPLAT_API UINT SysStringByteLen(BSTR text);
WINPLAT_API void SysFreeString(BSTR text);

WINPLAT_API void VariantInit(VARIANTARG* value);
WINPLAT_API HRESULT VariantClear(VARIANTARG* value);
WINPLAT_API HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source);

/* One-dimensional SAFEARRAYs of VARIANTs, BSTRs, interfaces or plain values. Put and get
 * copy (a VARIANT by VariantCopy, a BSTR by a new string); destroy frees what the elements own
 * and fails while the array is locked. */
WINPLAT_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dimensions, SAFEARRAYBOUND* bounds);
WINPLAT_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
WINPLAT_API HRESULT SafeArrayDestroy(SAFEARRAY* array);
WINPLAT_API HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy);
WINPLAT_API HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
WINPLAT_API HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value);
WINPLAT_API UINT SafeArrayGetDim(SAFEARRAY* array);
WINPLAT_API UINT SafeArrayGetElemsize(SAFEARRAY* array);
WINPLAT_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound);
WINPLAT_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound);
WINPLAT_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
WINPLAT_API HRESULT SafeArrayLock(SAFEARRAY* array);
WINPLAT_API HRESULT SafeArrayUnlock(SAFEARRAY* array);
WINPLAT_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
WINPLAT_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array);

/* Date texts as OLE Automation gives and reads them under an English (United States) user
 * locale; the only locale taken is LOCALE_USER_DEFAULT and the only flags 0. */
WINPLAT_API HRESULT VarBstrFromDate(DATE dateIn, LCID locale, ULONG flags, BSTR* textOut);
WINPLAT_API HRESULT VarDateFromStr(LPCOLESTR textIn, LCID locale, ULONG flags, DATE* dateOut);

#ifdef __cplusplus
}
#endif

#endif /* !_WIN32 */

#endif
