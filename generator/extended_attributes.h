// Carries a file's extended attributes (user attributes, access control lists) over to another.
#pragma once

// Makes the extended attributes of the open file `to` the same as those of `from`: copies each
// one that `from` has and removes those that only `to` has (such as an inherited default ACL).
// False when any of them cannot be read, set or removed; `to` may then be partly changed.
// A file system without extended attributes counts as having none.
bool CopyExtendedAttributes(int from, int to);
