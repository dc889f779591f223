/*
 * Caps glibc at two malloc arenas, shared by all later threads.
 */
#include "app/allocator.h"

#include <malloc.h>

void limitAllocatorArenas() {
    mallopt(M_ARENA_MAX, 2);
}
