// Heap settings for one run of the program.
#pragma once

namespace pinmorph::heap {

// Prepares the heap for a run that builds tables of some hundred kilobytes
// (the compound-file reader's), a whole library's part model or
// OpenCASCADE's shapes: from the next 2 MiB boundary on, the heap's first
// 64 MiB are backed by transparent huge pages where the system offers them
// on request. Each fresh 4 KiB page costs a fault; under virtualisation a
// few hundred of them cost more than all of the reading, while one huge
// page costs about as much as twenty. Runs once per process; does nothing
// where the allocator is not glibc's or a sanitizer's is in place.
void use_huge_pages();

// After use_huge_pages(), for a thread about to allocate much: the heap
// glibc gives the thread is backed by huge pages likewise, and the
// thread's blocks begin past its first huge page, which the heap's own
// records have already put in small pages. Does nothing otherwise.
void use_huge_pages_in_this_thread();

}  // namespace pinmorph::heap
