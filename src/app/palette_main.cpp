// zelto-palette: writes the picture of the engine's default palette as a
// PNG, made from the same table the engine installs at start, so the
// documentation's docs/palette.png cannot drift from it.
//
//   zelto-palette FILE
#include <lodepng.h>

#include <iostream>

#include "graphics/palettes.h"
#include "tools/palette_picture.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zelto-palette FILE\n";
        return 2;
    }
    const size_t count = sizeof default_palette / sizeof default_palette[0];
    const PalettePicture picture = draw_palette_picture(default_palette, count);
    if (const unsigned error = lodepng_encode24_file(argv[1], picture.rgb.data(), picture.width, picture.height)) {
        std::cerr << "zelto-palette: cannot write '" << argv[1] << "': " << lodepng_error_text(error) << "\n";
        return 1;
    }
    std::cout << "Wrote the " << count << " colours of the default palette into " << argv[1] << "\n";
    return 0;
}
