// The least of the watch list: loading a required script at once.
#include "tools/watch.h"

#include "lua/host.h"

void watch_reset() {}

int watch_register(const std::string& path, char type, int mode, bool) {
    if (type == 'l' && mode == 2) load_required_file(nullptr, path);
    return 0;
}
