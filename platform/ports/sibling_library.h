#pragma once
// Loads a shared library of ours that is installed beside the routing library
// (build and install both keep them in one folder), falling back to the
// loader's search path. The result is dlopen's handle, or null with
// `error` set.

#include <string>

namespace korvane::ports {

void* loadSiblingLibrary(const std::string& fileName, std::string* error);

} // namespace korvane::ports
