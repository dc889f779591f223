#pragma once

// The player runs for days and opens a new stream at every reconnect, each with network and
// decoder threads of its own. glibc gives threads separate heaps (up to eight per core), and
// the memory a heap once held stays resident after its thread has gone, so every outage left
// the process a few hundred kilobytes larger until all those heaps existed. Two heaps are
// plenty for a handful of threads that allocate outside the output callback only.
void limitAllocatorArenas();
