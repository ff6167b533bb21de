/* IUnknown and IDispatch with their exact method order, and the dispatch records. On
 * Windows: <unknwn.h> and <oaidl.h>. The interfaces have no virtual destructor, so that their
 * virtual tables hold exactly the COM slots and a C host's table of function pointers fits. */
#ifndef PLATFORM_COM_BASE_H
#define PLATFORM_COM_BASE_H

#include "platform/win_types.h"

#ifndef _WIN32

#ifdef __cplusplus
extern "C" {
#endif

#define DISPID_VALUE 0
#define DISPID_UNKNOWN (-1)
#define DISPID_PROPERTYPUT (-3)
#define DISPATCH_METHOD 1
#define DISPATCH_PROPERTYGET 2
#define DISPATCH_PROPERTYPUT 4
#define DISPATCH_PROPERTYPUTREF 8

typedef struct DISPPARAMS {
    VARIANTARG* rgvarg; /* arguments, last to first */
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
} DISPPARAMS;

typedef struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(struct EXCEPINFO*);
    SCODE scode;
} EXCEPINFO;

#ifdef __cplusplus
}

struct ITypeInfo;

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;  // slot 0
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;                                     // slot 1
    virtual ULONG STDMETHODCALLTYPE Release() = 0;                                    // slot 2
};

struct IDispatch : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;  // slot 3
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale,
                                                  ITypeInfo** info) = 0;  // slot 4
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count,
                                                    LCID locale, DISPID* ids) = 0;  // slot 5
    virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID locale, WORD flags,
                                             DISPPARAMS* params, VARIANT* result,
                                             EXCEPINFO* exception, UINT* argError) = 0;  // slot 6
};
#endif

#endif /* !_WIN32 */

#endif
