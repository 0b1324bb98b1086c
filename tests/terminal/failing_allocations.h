// Heap exhaustion on demand: this test program replaces operator new so that, once armed, the
// allocations after the first N fail as they do when memory has run out (the new-handler is
// called, or std::bad_alloc thrown), every one of them until it is disarmed.
#pragma once

// The next `succeeding` allocations through operator new succeed, every one after fails; -1
// (the default) lets all of them succeed.
void FailAllocationsAfter(long succeeding);
