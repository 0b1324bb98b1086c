// The unprivileged user, and its group, that the permission cases run as: root passes every
// permission check, so a refusal is only seen as somebody else.
#pragma once

#include <sys/types.h>

inline constexpr uid_t kNobody = 65534;
