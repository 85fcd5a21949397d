#include "support/picture_warning_run.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "support/temporary_test_directory.h"

namespace orvanel::testing {

namespace {

std::string twoPoses(const std::string& part) {
  const auto pose = [&](const char* id, double degrees) {
    return nlohmann::json{
        {"id", id}, {"rotations", {{{"selector", part}, {"local_degrees", {{"y", degrees}}}}}}};
  };
  return nlohmann::json{{"schema", "org.orvanel.orvanel-render.poses"},
                        {"version", 1},
                        {"poses", {pose("first", 0), pose("second", 360)}}}
      .dump();
}

}  // namespace

PictureWarningRun runForPictureWarnings(const std::filesystem::path& executable,
                                        const std::string& fileName, const std::string& model,
                                        const std::vector<std::string>& options,
                                        const std::string& posedPart) {
  TemporaryTestDirectory dir;
  const std::filesystem::path modelPath = dir.writeFile(fileName, model);
  const std::filesystem::path poses = dir.writeFile("poses.json", twoPoses(posedPart));
  const bool directory =
      std::find(options.begin(), options.end(), "--output-directory") != options.end();
  const std::filesystem::path output = dir.path() / (directory ? "out" : "out.png");
  std::vector<std::string> arguments = {modelPath.string(), "--width", "128", "--height", "128"};
  for (const std::string& option : options) {
    arguments.push_back(option == "OUT"     ? output.string()
                        : option == "POSES" ? poses.string()
                                            : option);
  }
  if (!directory) {
    arguments.insert(arguments.end(), {"--output", output.string()});
  }
  ExecutableRunOptions runOptions;
  runOptions.environment = {{"TMPDIR", dir.makeFolder("tmp").string()}};
  PictureWarningRun result;
  result.run = runExecutable(executable, arguments, runOptions);
  result.outputWritten = std::filesystem::exists(output);
  return result;
}

}  // namespace orvanel::testing
