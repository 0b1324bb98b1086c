// Parts of a test run in a forked child (a TProcess with a Body): the child's standard output is
// a pipe to the test, its standard error the test's own.
#pragma once

#include <functional>
#include <string>

#include "support/process.h"

// Starts `body` in a child. The child exits 0 when `body` returns, 250 when it throws.
TProcess StartChild(const std::function<void()>& body);
// Reads the child's output to its end and waits for it.
TProcessResult WaitChild(TProcess& child);
// StartChild and WaitChild in one.
TProcessResult RunInChild(const std::function<void()>& body);
