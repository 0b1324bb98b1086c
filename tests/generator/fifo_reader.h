// A reader at the other end of a FIFO, in a child process: it is known to the FIFO before the
// test goes on, and it reads whatever a writer sends until the writer closes.
#pragma once

#include <string>

#include "support/child_process.h"

// Starts the reader and returns once it has the FIFO open (its "ready" line is read). Its
// output is then all it read; WaitChild collects it.
TProcess StartFifoReader(const std::string& fifo);
