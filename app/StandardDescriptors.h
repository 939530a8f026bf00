#pragma once

namespace zirpax {

// Opens /dev/null onto each of the descriptors 0, 1 and 2 that is closed, so that
// nothing the program opens later takes one of them: a file or a connection there
// would receive what is meant for standard output or standard error. Returns false if
// /dev/null cannot be opened.
bool OccupyStandardDescriptors();

} // namespace zirpax
