#include "platform/heap.h"

#include <malloc.h>

namespace platform {

void ReturnFreeHeap() { malloc_trim(0); }

}  // namespace platform
