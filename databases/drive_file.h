#pragma once
// The device's drive file (object 0x2000 sub 6): a section per drive type
// with its nominal and maximum current in tenths of an ampere.

#include "databases/type_file.h"

namespace korvane::databases {

BuiltTypeFile BuildDriveFile(const std::vector<TypeFileSection>& sections);

// The record of `type` from the file's section of that name (currents 0
// where keys or the section are missing); editable, no description.
TypeRecord ParseDriveSection(const platform::IniDocument& file, const QString& type);

} // namespace korvane::databases
