#pragma once
// The workspace file: one INI text file (".vok") with the whole workspace, and
// the motion-profile point files beside it ("AX<axis>_PROF.I_<profile>").
//
// Saving builds the whole file in memory and replaces the old one atomically:
// a failed save leaves the old file as it was. Loading reads into a copy of
// the workspace and takes it over only when the whole file was read: a failed
// load leaves the workspace untouched.

#include <QString>
#include <QStringList>

namespace korvane::shell {

// What the caller shows when a file operation failed: a critical message
// box with `title` and `text`. The failure is already in the SDO error list.
struct WorkspaceFileResult {
    bool ok = true;
    QString title;
    QString text;
    int errorNumber = 0;
    QString description;
    // A read: the point files that could not be read, one message each
    // naming its file; the workspace loaded without them.
    QStringList refusedProfileFiles;
};

// Writes the workspace; on success clears WorkspaceChanged and, when the
// workspace or the device holds profiles, shows the profile save window.
WorkspaceFileResult WriteWorkspaceFile(const QString& path);
// Reads a workspace; on success clears WorkspaceChanged and refreshes the
// open windows.
WorkspaceFileResult ReadWorkspaceFile(const QString& path);

// The point file of a profile beside the workspace: "AX" axis "_PROF.I_"
// profile, both counted from 1.
QString profileFileName(int axis, int profile);

// "<node, three digits>_<device name>" ("DeviceName" for an empty name while
// offline).
QString GetDefaultWorkspaceName();
// The text with every character dropped that may not stand in a file name;
// never a path: separators are dropped, and a name of dots only becomes
// the default name.
QString MakeValidFileName(const QString& text);

} // namespace korvane::shell
