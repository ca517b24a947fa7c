#pragma once
// The device's motor file (object 0x2000 sub 7): built from motor records,
// and read back into a record for a type the table lacks.
//
// A section per type: n_nom, I_nom (only for software above 3.07), M_nom,
// M_max, kt, inertia, respol, motres, the losses, the phase-advance and
// torque-cutoff values, P_cont and R2winding as whole numbers in the
// device's units, an empty line, the PFOC values that are not empty, and an
// empty line.

#include "databases/type_file.h"

namespace korvane::databases {

// The number before the second "." of the module's software version
// (3.08.0010 gives 3.08); 0 for a text with fewer than two points.
double MotorFileVersion(const QString& softwareVersion);

BuiltTypeFile BuildMotorFile(const std::vector<TypeFileSection>& sections, double version);

// The record of `type` from the file's section of that name (defaults where
// keys or the whole section are missing); editable, no description.
// `refused` gets why the record must not be stored: a motpol (motres ×
// respol) beyond the range of a number.
TypeRecord ParseMotorSection(const platform::IniDocument& file, const QString& type, QString* refused = nullptr);

} // namespace korvane::databases
