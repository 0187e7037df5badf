/*
 * Checks a search keyword before it is used. keyword_problem gives the first reason it is refused,
 * tested in order: empty, then not UTF-8 or holding a NUL, then not held by GBK. keyword_usable
 * turns that reason into a message on standard error and returns whether the run may go on.
 */
#include "cli/keyword.h"

#include <ostream>

#include "cli/commands.h"
#include "cli/messages.h"
#include "cli/window_words.h"
#include "download/file_name.h"
#include "text/charset.h"
#include "text/utf8.h"

namespace tolvaren::cli {

KeywordProblem keyword_problem(std::string_view keyword) {
  if (keyword.empty()) return KeywordProblem::empty;
  if (!is_valid_utf8(keyword) || keyword.find('\0') != std::string_view::npos) {
    return KeywordProblem::not_utf8;
  }
  // What GBK lacks comes back as "?" from the round trip.
  if (gbk_to_utf8(utf8_to_gbk(keyword).view()) != keyword) return KeywordProblem::not_gbk;
  return KeywordProblem::none;
}

bool keyword_usable(std::string_view keyword, Io& io) {
  switch (keyword_problem(keyword)) {
    case KeywordProblem::none: return true;
    case KeywordProblem::empty: io.err << no_keyword_words() << "\n"; break;
    case KeywordProblem::not_utf8:
      io.err << "tolvaren-cli: " << _("the keyword is not UTF-8 text") << "\n";
      break;
    case KeywordProblem::not_gbk:
      io.err << "tolvaren-cli: "
             << fill(_("the keyword \"%1\" has characters that the site's character set (GBK) "
                       "cannot hold"),
                     {one_line(std::string(keyword))})
             << "\n";
      break;
  }
  // Every refusal comes here after writing its message.
  return false;
}

}  // namespace tolvaren::cli
