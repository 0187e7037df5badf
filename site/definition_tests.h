// A definition's [[test]]s, run offline: each page's text through the same steps a search and a
// resolution take, and what comes out compared with what the test says must.
#pragma once

#include <string>
#include <vector>

#include "site/definition_file.h"
#include "site/site_definition.h"

namespace tolvaren {

struct DefinitionTestFailure {
  std::string test;  // DefinitionTest::label()
  std::string how;   // UTF-8, one line: what was expected and what came out
};

// The tests of `tests` that `definition` fails, in order; empty when all pass.
std::vector<DefinitionTestFailure> run_definition_tests(const std::vector<DefinitionTest>& tests,
                                                        const SiteDefinition& definition);

}  // namespace tolvaren
