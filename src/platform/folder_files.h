// Every file under a folder, for packing a whole game folder.
#pragma once

#include <string>
#include <vector>

// The regular files under `folder`, at any depth, as names relative to it
// with '/' between folders, sorted byte-wise. Names beginning with '.' (and
// everything under such a folder) are left out, and folders reached through
// a symbolic link are not entered, so the walk always ends. False when
// `folder` cannot be read.
bool list_folder_files(const std::string& folder, std::vector<std::string>& names);
