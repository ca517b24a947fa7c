/*
 * Supplies the program's identity to its callers: the version from build-time macros, the name,
 * company and legal notice as fixed texts.
 */
#include "shell/program_info.h"

namespace korvane::shell {

ProgramVersion programVersion()
{
    return {KORVANE_VERSION_MAJOR, KORVANE_VERSION_MINOR, KORVANE_VERSION_PATCH};
}

QString productName()
{
    return QStringLiteral("Korvane");
}

QString companyName()
{
    return QStringLiteral("Ardentec");
}

QString legalNotice()
{
    return QStringLiteral("Copyright (C) Ardentec. All rights reserved.");
}

} // namespace korvane::shell
