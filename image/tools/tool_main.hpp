// The common frame of the image tools' main functions.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <functional>
#include <string>

namespace image_tools {

// Exit status of every image tool.
enum class ToolExit : int {
  Done = 0,      // also after --help
  Failed = 1,    // the input was refused or a file could not be read or written
  BadUsage = 2,  // the command line was wrong
};

// Parses the command line with app, then calls run. --help prints the help
// on stdout; a wrong command line and every failure of run give one line on
// stderr, starting with the tool's name.
inline int tool_main(CLI::App& app, int argc, char** argv, const std::function<void()>& run) {
  const std::string name = app.get_name();
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return static_cast<int>(ToolExit::Done);
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "%s: %s (see %s --help)\n", name.c_str(), error.what(), name.c_str());
    return static_cast<int>(ToolExit::BadUsage);
  }
  try {
    run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
    return static_cast<int>(ToolExit::Failed);
  }
  return static_cast<int>(ToolExit::Done);
}

}  // namespace image_tools
