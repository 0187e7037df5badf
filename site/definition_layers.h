// The definition in force, value by value: the built-in one, then an installed update, then the
// user's own site.toml, then a --definition file. A layer is used only when it reads, allows
// this program (min_program) and its tests pass with the layers below it filled in. A refused
// update or site.toml is skipped with a warning and the layer below stays; a refused
// --definition is an error, and then nothing may be requested.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "site/definition_file.h"
#include "site/definition_tests.h"
#include "site/site_definition.h"

namespace tolvaren {

enum class DefinitionLayerKind { update, user_file, flag };

// A layer's file as the program read it.
struct DefinitionSource {
  DefinitionLayerKind kind = DefinitionLayerKind::flag;
  std::string origin;      // its path, as shown
  std::string text;        // the file's bytes
  std::string read_error;  // non-empty when it exists but could not be read
};

enum class DefinitionRefusal {
  none,
  unreadable,    // the file could not be read (detail: why)
  invalid,       // not a definition (detail: the parse error or the refused value)
  too_new,       // min_program is newer than this program (detail: min_program)
  test_failed,   // a test failed (failures say which and how)
};

// Why one layer was refused.
struct LayerRefusal {
  DefinitionLayerKind kind = DefinitionLayerKind::flag;
  std::string origin;
  DefinitionRefusal refusal = DefinitionRefusal::none;
  std::string detail;
  std::vector<DefinitionTestFailure> failures;
};

// Why a layer was refused, in English on one line ("1 test fails: test 1 (results): no hit
// found"); tolvaren-cli words it in the run's language instead.
std::string describe_refusal(const LayerRefusal& refusal);

// Judges one layer over `below`: the layer with its values over below's, or the refusal.
struct LayerJudgement {
  std::optional<SiteDefinition> definition;  // set when the layer is taken
  DefinitionParse parse;
  LayerRefusal refusal;
};
LayerJudgement judge_layer(const DefinitionSource& source, const SiteDefinition& below,
                           std::string_view program_version);

struct DefinitionChoice {
  SiteDefinition definition = builtin_site_definition();
  std::vector<LayerRefusal> skipped;  // refused updates and site.toml files: warnings
  std::optional<LayerRefusal> error;  // a refused --definition: nothing may be requested
  bool ok() const { return !error; }
};

// Lays `sources` (in layer order: update, user file, flag; each optional) over the built-in.
DefinitionChoice choose_definition(const std::vector<DefinitionSource>& sources,
                                   std::string_view program_version);

}  // namespace tolvaren
