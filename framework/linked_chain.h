// Taking down a chain of records linked through their `Next` member (menu items, status
// definitions, status keys) one link at a time, so that a long chain does not recurse deeply.
#pragma once

#include <memory>

// Destroys the chain that `next` holds, front to back, and leaves `next` empty.
template <class T>
void DestroyChain(std::unique_ptr<T>& next) {
    std::unique_ptr<T> rest = std::move(next);
    while (rest) rest = std::move(rest->Next);
}
