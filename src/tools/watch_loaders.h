// The one table from a resource type to the loader that (re)loads it.
#pragma once

#include <string>

#include "tools/watch.h"

// One load, as the watch list hands it over: copies of the texts, so that a
// loader changing the watch list never changes what it was given.
struct ReloadRequest {
    std::string path;
    std::string name;
    std::string parameters;
    std::string key;
    bool keep = false;  // sounds: leave an already loaded sound of that name in place
};

using ResourceLoader = void (*)(const ReloadRequest& request);

// Null for a letter that loads nothing.
ResourceLoader find_resource_loader(ResourceType type);
