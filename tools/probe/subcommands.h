// The subcommands of tolvaren-probe. Each takes the arguments after its own name and returns
// the process exit status.
#pragma once

namespace tolvaren::probe {

int run_escape(int argc, char** argv);   // stdin GBK -> url_escape -> stdout
int run_convert(int argc, char** argv);  // stdin bytes -> convert_charset -> stdout
int run_fetch(int argc, char** argv);    // URL -> web_request body -> stdout
int run_hits(int argc, char** argv);     // stdin UTF-8 results page -> one line per hit (GBK)
int run_search(int argc, char** argv);   // search_worker against a console view
int run_resolve(int argc, char** argv);  // resolve_worker against a console view

}  // namespace tolvaren::probe
