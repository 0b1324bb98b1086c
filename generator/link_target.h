// Follows a file name through symbolic links to the entry that writing to it would reach.
#pragma once

#include <string>

// The name of the entry reached by following `name` while its last part is a symbolic link
// (a link to a missing file gives the missing file's name). Returns 0, or ELOOP after too many
// links; other failures stop the following and leave the last name reached, so that the next
// operation on it reports them.
int FollowLinks(const std::string& name, std::string& target);
