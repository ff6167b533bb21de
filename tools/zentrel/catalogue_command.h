// zentrel catalogue: the library's catalogue and tag-administration exports, called against
// the stand-in historian loaded from a server document.
#ifndef ZENTREL_TOOL_CATALOGUE_COMMAND_H
#define ZENTREL_TOOL_CATALOGUE_COMMAND_H

#include "command_line.h"

namespace zentrel_tool {

// Prints the answer and returns the exit code.
int runCatalogue(const CatalogueOptions& options);

}  // namespace zentrel_tool

#endif
