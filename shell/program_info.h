#pragma once
// The program's version information: name, version, company and legal notice.

#include <QString>

namespace korvane::shell {

struct ProgramVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;
};

ProgramVersion programVersion();
QString productName();
QString companyName();
QString legalNotice();

} // namespace korvane::shell
