// A picture of one window into an image file, and a command run as the
// administrator behind the system's password prompt. Only this program's
// own windows can be had: this system has no portable way to read another
// program's window.
#pragma once

#include <string>
#include <vector>

// Captures the visible top-level window of this program whose title is
// windowName into resultPath, in the format its extension names (PNG when
// none is known), at the window's size. application is this program's
// name (its application name) or empty; any other name fails. False with
// *why set when the application is another, no window has that title, or
// the file cannot be written. Names and paths are UTF-8.
bool screencaptureFromApp(const std::string& application, const std::string& windowName, const std::string& resultPath,
                          std::string* why);

// Runs program with its arguments as the administrator through pkexec (the
// system's password prompt), without a shell, and waits for it. True when it
// ran and ended well, with its standard output in *output; otherwise false
// and *errorDescription: "The administrator password is required to do
// this." when the prompt was dismissed or refused (pkexec's 126 and 127),
// else what the command wrote to its error output (or how it ended).
bool runProcessAsAdministrator(const std::string& program, const std::vector<std::string>& arguments,
                               std::string* output, std::string* errorDescription);
