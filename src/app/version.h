// What --version tells: the program and its version, the system it is built for, the site
// settings file (used, not there, or refused and why) and the database settings the run
// would use, its servers, account and trust; never a password.
#pragma once

#include "app/site_settings.h"

namespace app {

// Writes the lines on standard output; a refused settings file's cause also goes to
// standard error, as for any run that cannot reach the database.
void ShowVersion(const SiteSettings& site);

}  // namespace app
