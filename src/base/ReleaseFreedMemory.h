#pragma once

namespace quorvane {

// Hands the heap's free pages back to the system. A rebuild of the search index holds every entry's texts
// at once (gigabytes at a million entries); the allocator keeps what was freed for later use unless told.
void releaseFreedMemory();

// Has every block of a megabyte or more come from the system and go back to it when freed. Otherwise the
// allocator raises that bound to the largest block freed so far (up to 32 MB) and lets each thread's heap
// keep twice as much unused: after a big copied text is shown, tens of megabytes would stay with the program.
// Called once, at start, before threads are made.
void returnLargeBlocksToTheSystem();

}  // namespace quorvane
