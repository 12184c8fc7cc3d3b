/*
 * Holds the single installed hook set, all null until set_files_hooks runs.
 */
#include "files/hooks.h"

namespace {
FilesHooks hooks;
}

void set_files_hooks(const FilesHooks& installed) { hooks = installed; }

const FilesHooks& files_hooks() { return hooks; }
