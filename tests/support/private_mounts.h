// A mount namespace of the calling process's own, whose mounts nobody outside sees: as root, or
// as root of a new user namespace where unprivileged user namespaces are allowed.
#pragma once

#include <string>

// Enters it: a new mount namespace with every mount made private. Returns an empty text, or why
// this machine refuses it (no namespaces, no user namespaces, or a root directory that is not a
// mount point, as in a chroot, so that its propagation cannot be changed). Every test that needs
// mounts of its own decides with this whether it can run.
std::string EnterPrivateMountNamespace();
