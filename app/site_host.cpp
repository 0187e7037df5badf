// The configured site: CMake passes TOLVAREN_SITE_HOST to this library.
#include "app/main_view.h"

#ifndef TOLVAREN_SITE_HOST
#error "TOLVAREN_SITE_HOST must name the site's host (and port), e.g. example.org"
#endif

namespace tolvaren {

Text MainView::site_host() const { return Text(TOLVAREN_SITE_HOST); }

}  // namespace tolvaren
