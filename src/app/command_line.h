// The command-line parameters of the run, as the platform split them: taken once at start
// into one value that app hands to whatever reads them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace app {

class CommandLine {
 public:
  // The parameters after the program name.
  explicit CommandLine(std::vector<std::string> parameters) : parameters_(std::move(parameters)) {}

  // Parameter n (1-based), unconverted; empty beyond the last one.
  std::string Parameter(int n) const;

  // The number of parameters, without the program name.
  int ParameterCount() const { return static_cast<int>(parameters_.size()); }

 private:
  std::vector<std::string> parameters_;
};

}  // namespace app
