-- Text in Zelto: a title font cut from a PNG strip, DejaVu Sans (a TrueType
-- font from Debian) rendered by FreeType, the built-in fonts and inline print
-- effects. It ends by itself after three seconds.
local dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" -- fonts-dejavu-core
local score = 0

function _init()
  newwin("text", 240, 135, 3)
  -- Each glyph of the strip, left to right, is the next character here;
  -- the empty columns between them cut the strip apart.
  log("title font: " .. newfnt("title", "title.png", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!?.:-"))
  -- TrueType fonts are rendered once, in one colour, at a pixel height.
  log("sans font: " .. newfnt("sans", dejavu, 12))
  font("sans")
  -- Its glyphs hang from the baseline; a dy of 10 puts the baseline 10
  -- pixels below the y we print at, so the text sits below it.
  fntspec("dy", 10)
  log("sans line height " .. fntspec("h") .. ", 'Zelto' is " .. strwidth("Zelto") .. " pixels wide")
end

function _update()
  score = score + 7
  if t() > 3 then
    log("Shown " .. score / 7 .. " frames.")
    stop()
  end
end

function _draw()
  cls(1)
  -- The title, centred, in the PNG font.
  font("title")
  local title = "TEXT: FONTS!"
  print(title, 120 - flr(strwidth(title) / 2), 6, 33)

  -- A wrapped paragraph in DejaVu Sans; {1 centres its lines.
  font("sans")
  bprint("{1 DejaVu Sans, rendered by FreeType and wrapped in a box.", 10, 26, 220, 30)

  -- Print effects: $ colour, | background, ~ wave, " move, ` shake.
  font("big")
  print("plain $9 colour |17 bg|  ~2,4 wave~0", 8, 62, 33)
  print("\"0,2 moved \"0,-2 back `1,0.5 shake", 8, 78, 25)

  -- # drip: a typewriter that shows one more letter every tenth of a second.
  font("console")
  print("#" .. flr(t() * 10) .. " Letters appear one by one...", 8, 96, 33)

  -- & replaces &1, &2 ... with the extra arguments after the colour.
  font("thin")
  print("score: &1   time: &2", 8, 118, 31, score, flr(t()))
end
