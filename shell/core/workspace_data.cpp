/*
 * Splits a version text at its second point and reads a number from each part.
 */
#include "shell/core/workspace_data.h"

#include "shell/core/shared_procedures.h"

namespace korvane::shell {

void ParseVersion(VersionPair& result, const QString& version)
{
    const qsizetype firstPoint = version.indexOf(u'.');
    const qsizetype secondPoint = firstPoint < 0 ? -1 : version.indexOf(u'.', firstPoint + 1);
    // "1.2.3" is cut into "1.2" and "3"; "1.2" goes whole into second.
    if (secondPoint < 0) {
        result.second = LeadingNumber(version);
        return;
    }
    result.first = LeadingNumber(version.left(secondPoint));
    result.second = LeadingNumber(version.mid(secondPoint + 1));
}

} // namespace korvane::shell
