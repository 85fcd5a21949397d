#include "cli/command_line_run.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "cli/product_version_description.h"
#include "cli/render_cli_parser.h"
#include "cli/usage_text.h"
#include "platform/error/error.h"

namespace orvanel {
namespace {

CommandLineOutcome failure(std::string description) {
  CommandLineOutcome outcome;
  outcome.exitStatus = 1;
  outcome.errorDescription = std::move(description);
  return outcome;
}

CommandLineOutcome success(std::string standardOutput = {}) {
  CommandLineOutcome outcome;
  outcome.standardOutput = std::move(standardOutput);
  return outcome;
}

}  // namespace

std::string errorPrint(std::string_view description) {
  std::string text = "orvanel-render: ";
  text += description;
  text += "\n\n";
  text += usageText();
  text += "\n";
  return text;
}

CommandLineOutcome runCommandLine(const std::vector<std::string>& arguments,
                                  const RenderServiceFactory& makeService,
                                  RenderDiagnosticsSink& diagnostics,
                                  RenderStandardOutput& standardOutput) {
  try {
    // Only the one-element list asks for the version; "--version" among other arguments is an
    // unknown option to the parser.
    if (arguments.size() == 1 && arguments.front() == "--version") {
      return success(productVersionDescription() + "\n");
    }
    // Help wins anywhere, even where an option expects its value.
    if (std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
          return argument == "--help" || argument == "-h";
        })) {
      return success(usageText() + "\n");
    }
    const ModelRenderRequest request = RenderCLIParser::parse(arguments).renderRequest();
    const std::unique_ptr<ModelImageRenderService> service = makeService();
    service->render(request, diagnostics, standardOutput);
    return success();
  } catch (const Error& error) {
    return failure(error.description());
  } catch (const std::bad_alloc&) {
    return failure("Not enough memory to complete the render.");
  } catch (const std::exception& error) {
    // Standard library errors (file system and the like) keep their own text.
    return failure(error.what());
  } catch (...) {
    return failure("An unknown error occurred.");
  }
}

}  // namespace orvanel
