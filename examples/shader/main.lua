-- A window shown through a fragment shader of our own. The screen's palette
-- indices go to the graphics card as they are; the shader looks each one up
-- in the palette and darkens every other row of the window, like an old
-- television. Needs OpenGL 3.0. Ends after four seconds.

local scanlines = [[
#version 130
uniform usampler2D screenData; // the screen: one palette index per texel, in .r
uniform vec3 palette[256];     // the palette's colours, red, green, blue in 0..1
uniform vec2 realSize;         // the window's size in pixels
uniform float darkness;        // our own, set from Lua with shdrf
in vec2 texCoord;              // (0, 0) at the top left, (1, 1) at the bottom right
out vec4 outColor;

void main() {
  vec3 colour = palette[texture(screenData, texCoord).r];
  float row = floor(texCoord.y * realSize.y);
  if (mod(row, 2.0) == 1.0) colour *= darkness;
  outColor = vec4(colour, 1.0);
}
]]

function _init()
  -- newwin's seventh argument is the shader: an 80 x 60 screen shown four
  -- times larger, every window pixel coloured by the shader. The engine also
  -- offers overlayData, screenSize, overlaySize, time and overlayCKey (see
  -- docs/reference.md); each one a shader leaves out gets a warning in the
  -- log, once, which does no harm.
  newwin("shader", 80, 60, 4, "resize", "intscale", scanlines)
  -- Uniforms start at 0; set ours after every shader change.
  shdrf("darkness", 0.5)
end

function _update()
  if t() > 4 then stop() end
end

function _draw()
  cls(1)
  circfill(40, 30, 16 + 4 * sin(t()), 21)
end
