// Heap allocations of the test program, counted between a start and a stop.
// The program's operator new (allocation_counter.cpp) counts every call
// made while counting is on, whichever thread or library makes it.
//
//   StartCountingAllocations();
//   ... work that should allocate nothing ...
//   EXPECT_EQ(StopCountingAllocations(), 0);
#pragma once

namespace test_support {

// Sets the count to 0 and starts counting.
void StartCountingAllocations();
// Stops counting; the allocations since the start.
long StopCountingAllocations();

}  // namespace test_support
