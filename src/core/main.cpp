// The runtime's entry point.
#include <SDL.h>

#include "core/engine.h"

int main(int argc, char** argv) {
    SDL_SetMainReady();
    return app_main(argc, argv);
}
