/*
 * Judges definition layers one at a time and stacks the ones it takes. judge_layer stops at the
 * first problem, in this order: a read error, a parse error, a min_program newer than the program,
 * failing tests. choose_definition judges each source over the definition built so far, so a taken
 * layer becomes the base for the next. A refused flag layer becomes the choice's error, and any
 * other refused layer is kept as skipped.
 */
#include "site/definition_layers.h"

#include <utility>

namespace tolvaren {

std::string describe_refusal(const LayerRefusal& refusal) {
  switch (refusal.refusal) {
    case DefinitionRefusal::none:
      return "";
    case DefinitionRefusal::unreadable:
      return "it cannot be read: " + refusal.detail;
    case DefinitionRefusal::invalid:
      return "it is no site definition: " + refusal.detail;
    case DefinitionRefusal::too_new:
      return "it needs tolvaren " + refusal.detail + " or newer";
    case DefinitionRefusal::test_failed: {
      // Example: two failures give '2 tests fail: A: x; B: y'; pop_back removes the last ';'.
      std::string text = std::to_string(refusal.failures.size()) +
                         (refusal.failures.size() == 1 ? " test fails:" : " tests fail:");
      for (const DefinitionTestFailure& failure : refusal.failures) {
        text += " " + failure.test + ": " + failure.how + ";";
      }
      text.pop_back();
      return text;
    }
  }
  return "";
}

LayerJudgement judge_layer(const DefinitionSource& source, const SiteDefinition& below,
                           std::string_view program_version) {
  LayerJudgement judgement;
  LayerRefusal& refusal = judgement.refusal;
  refusal.kind = source.kind;
  refusal.origin = source.origin;
  if (!source.read_error.empty()) {
    refusal.refusal = DefinitionRefusal::unreadable;
    refusal.detail = source.read_error;
    return judgement;
  }
  judgement.parse = parse_definition(source.text, source.origin);
  if (!judgement.parse.ok()) {
    refusal.refusal = DefinitionRefusal::invalid;
    refusal.detail = judgement.parse.error;
    return judgement;
  }
  const DefinitionLayer& layer = judgement.parse.layer;
  const auto& min_program = layer.values[static_cast<size_t>(DefinitionKey::min_program)];
  // A negative compare means this program is older than the layer requires, e.g. program 1.2
  // against min_program 1.3.
  if (min_program && compare_versions(program_version, *min_program) < 0) {
    refusal.refusal = DefinitionRefusal::too_new;
    refusal.detail = *min_program;
    return judgement;
  }
  // Tests run on the merged definition, so a layer that sets a few values is tested with the lower
  // layers filling in the rest.
  SiteDefinition merged = layer.over(&below);
  refusal.failures = run_definition_tests(layer.tests, merged);
  if (!refusal.failures.empty()) {
    refusal.refusal = DefinitionRefusal::test_failed;
    return judgement;
  }
  judgement.definition = std::move(merged);
  return judgement;
}

DefinitionChoice choose_definition(const std::vector<DefinitionSource>& sources,
                                   std::string_view program_version) {
  DefinitionChoice choice;
  for (const DefinitionSource& source : sources) {
    // choice.definition starts as the built-in, so the first source is judged over it; a refused
    // layer leaves the definition as it was for the next source.
    LayerJudgement judgement = judge_layer(source, choice.definition, program_version);
    if (judgement.definition) {
      choice.definition = std::move(*judgement.definition);
    } else if (source.kind == DefinitionLayerKind::flag) {
      choice.error = std::move(judgement.refusal);
    } else {
      choice.skipped.push_back(std::move(judgement.refusal));
    }
  }
  return choice;
}

}  // namespace tolvaren
