// The user's standard folders of directories.h as plain paths, for the code
// that does not compile against Qt (the file layer).
#pragma once

#include <string>

// The user's application-support folder with component appended, made when
// missing (findOrCreateDirectory of the data location). A folder that cannot
// be made still gives its path, so that a file opened in it fails and says
// why; empty only when there is no data location.
std::string ApplicationSupportPath(const std::string& component);
// The user's preferences folder (preferencesDirectory), made when missing;
// empty when there is none.
std::string PreferencesPath();
