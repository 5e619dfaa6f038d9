#pragma once
// A bundle: a configuration section whose name contains "Files", naming a list file of archive
// paths and patterns and, optionally, the one language it is for.
#include <boost/regex.hpp>

#include <string>
#include <unordered_set>
#include <vector>

#include "VeskInstaller/engine/InstallerLanguage.h"
#include "VeskInstaller/engine/VeskInstallTask.h"

namespace ZEL {

struct VeskInstallTask::BundleInfo {
    std::string name;  // the section's name, UTF-8
    // The list file's path as configured: file names keep their case here.
    std::u16string fileList;
    // List lines without wildcards, normalised (NormalizePath).
    std::unordered_set<std::u16string> exactNames;
    // List lines with "*" or "?", in file order.
    std::vector<boost::wregex> patterns;
    InstallerLanguage language = InstallerLanguage::None;  // None: every language
    bool selected = false;
};

}  // namespace ZEL
