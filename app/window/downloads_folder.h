// Where downloads go unless the user chooses otherwise.
#pragma once

#include <QString>

namespace tolvaren {

// The user's Downloads folder, created when missing; the home folder when it cannot be.
QString downloads_folder();

}  // namespace tolvaren
