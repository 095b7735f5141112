#pragma once

#include <string>

namespace mdl {

// libcurl's own description of its result `curlCode` ("Couldn't resolve host
// name"), for texts that name the code as libcurl does.
std::wstring TransferResultText(long curlCode);

}  // namespace mdl
