// The watch list: loaded resources that are reloaded when their files change.
#pragma once

#include <string>

void watch_reset();
// Watches a path under a one-letter resource type. Mode 0 notes the file,
// 1 reloads it when it changes, 2 also loads it now.
int watch_register(const std::string& path, char type, int mode, bool record);
// Re-checks the watched resources; with automatic set only while automatic
// reloading is on. A window of the game gaining focus calls it.
void watch_update(bool automatic);
// Forget the explicit watch of a resource name, or every watch of a type.
void unwatch_resource(const std::string& name, char type);
void unwatch_type(char type);
