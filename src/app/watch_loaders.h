// The one table from a resource type to the loader that (re)loads it,
// installed into the watch list at start-up.
#pragma once

#include "files/hooks.h"

// Null for a letter that loads nothing.
ResourceLoader find_resource_loader(ResourceType type);
