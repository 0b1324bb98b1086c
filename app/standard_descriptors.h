// The standard descriptors made safe at start-up: a program started with standard input, output
// or error closed would otherwise hand those numbers to the first files it opens, and its failure
// report would land in one of them.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is not open. Call it first in main.
void OpenMissingStandardDescriptors();
