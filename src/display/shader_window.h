// The OpenGL path of windows with a fragment shader.
#pragma once

void init_gl_attributes();
