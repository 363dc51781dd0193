#pragma once

#include <QString>

#include "core/Path.h"

namespace qv::designer {

class DesignerController;

// Where the VST3 SDK download assembles the SDK, whether or not it is there.
QString DownloadedVst3SdkDir();

// The folder tests of the three SDKs.
bool IsVst3SdkDir(const QString& folder);
bool IsAaxSdkDir(const QString& folder);
bool IsClapIncludeDir(const QString& folder);

// The first VST3 SDK found, in cleaned form, or empty: the downloaded copy,
// QV_VST3_SDK_DIR, then "third_party/vst3sdk" of the application folder's
// parent up to its sixth ancestor.
QString FindVst3SdkDir();

// Fills the project's empty VST3 and AAX SDK folders with what is found;
// a folder already set is never replaced.
void ApplyDefaultSdkDirs(DesignerController& controller);

// The first CLAP include folder found, in cleaned form, or an empty path.
qv::Path FindClapIncludeDir();

// A project file may come from someone else, and the SDK folders it names
// are built into the plug-in. A folder is trusted when this machine set it
// (typed in the setup page, downloaded or found here) or the user confirmed
// it once; the confirmations are kept in the settings.
void TrustSdkFolder(const QString& folder);
bool IsTrustedSdkFolder(const QString& folder);

} // namespace qv::designer
