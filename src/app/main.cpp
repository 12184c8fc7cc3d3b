// The runtime's entry point.
#include <SDL.h>

#include "app/sequences.h"

int main(int argc, char** argv) {
    SDL_SetMainReady();
    return app_main(argc, argv);
}
