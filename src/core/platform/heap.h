#pragma once
// The process's heap as the operating system sees it.

namespace platform {

// Gives the memory the heap holds free back to the system. The allocator
// otherwise keeps what a burst of work freed (in every thread's arena, and
// in the middle of the heap where a small block still lives above it).
void ReturnFreeHeap();

}  // namespace platform
