#pragma once

#include <string>
#include <vector>

// Variables through which the toolkit and the libraries below it load code,
// or lists of code, from where whoever set up the environment says. A run as
// root does not take them: plain `su` keeps the calling user's environment.
// Removed before the toolkit starts; the names of those that were set, in
// the order checked. Nothing is removed for any other run.
std::vector<std::string> DropCodeLoadingVariablesOfRootRun();
