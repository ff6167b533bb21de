/* Compiled as C: the platform headers that hosts written in C include must build as C, and
 * must lay the structures out as the C++ library does. */
#include <stddef.h>

#include "platform/code_page.h"
#include "platform/com_base.h"
#include "platform/ole_auto.h"
#include "platform/sync.h"
#include "platform/win_types.h"

const size_t winplat_c_layout[] = {
    sizeof(VARIANT),      offsetof(VARIANT, bstrVal), sizeof(SAFEARRAY),
    offsetof(SAFEARRAY, pvData), offsetof(SAFEARRAY, rgsabound), sizeof(DISPPARAMS),
    sizeof(EXCEPINFO),    offsetof(EXCEPINFO, scode), sizeof(GUID),
    sizeof(CRITICAL_SECTION), sizeof(OLECHAR)};
const size_t winplat_c_layout_count = sizeof winplat_c_layout / sizeof winplat_c_layout[0];
