// The platform layer: the Windows COM, OLE Automation, code-page, synchronisation and
// framework interfaces the library is written against.
#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

#include "platform/win_types.h"
#include "platform/ole_auto.h"
#include "platform/code_page.h"
#include "platform/sync.h"
#include "platform/com_base.h"
#include "platform/afx_module.h"

#endif
