// What the two ways of writing a file (replace, ini_file.cpp; tail patch, tail_patch.cpp) share
// inside the INI layer: the test's fault hook and the sweep of stale temporary files.
#pragma once

#include <string>

#include "config/ini_file.h"

namespace config::ini {

// True when a test made this step of writing `path` fail; errno then holds the error it chose.
bool injectedFault(WriteStep step, const std::string& path);

// Removes our temporary files that writers killed half-way left in `folder` ("" or ending in
// '/') more than a minute ago; at most once a minute per folder and process.
void sweepStaleTemporaries(const std::string& folder);

}  // namespace config::ini
