/* BSTR and VARIANT functions of OLE Automation. On Windows: <oleauto.h>. */
#ifndef PLATFORM_OLE_AUTO_H
#define PLATFORM_OLE_AUTO_H

#include "platform/win_types.h"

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

/* Date texts as OLE Automation gives and reads them under an English (United States) user
 * locale; the only locale taken is LOCALE_USER_DEFAULT and the only flags 0. */
WINPLAT_API HRESULT VarBstrFromDate(DATE dateIn, LCID locale, ULONG flags, BSTR* textOut);
WINPLAT_API HRESULT VarDateFromStr(LPCOLESTR textIn, LCID locale, ULONG flags, DATE* dateOut);

#ifdef __cplusplus
}
#endif

#endif
