-- Banks and files: a level kept in a bank (a grid of numbers) and drawn as
-- tiles, the bank saved as a ".bnk" file and loaded back, and a count of
-- runs kept in a file in the game's own folder. Ends after four seconds.

local map = {
  "################",
  "#..............#",
  "#..o.......o...#",
  "#....####......#",
  "#..............#",
  "#.o........##..#",
  "#.....o........#",
  "#..####........#",
  "#.........o....#",
  "#....o.....###.#",
  "#..............#",
  "################",
}
local WALL, COIN = 1, 2

function _init()
  newwin("banks", 128, 96, 4)

  -- A bank of 16 x 12 cells of one byte each (depth 2 or 4 holds bigger
  -- numbers), filled from the text map. Cells count from 0.
  newbnk("level", 16, 12)
  for y = 1, #map do
    for x = 1, 16 do
      local c = sub(map[y], x, x)
      if c == "#" then bset(x - 1, y - 1, WALL) elseif c == "o" then bset(x - 1, y - 1, COIN) end
    end
  end

  -- pref_path() is the game's own folder for saves, made from the packed
  -- project's developer and title. file(path, text) writes a file, file(path)
  -- reads it back (reading a missing file logs a warning: ask isfile first).
  local folder = pref_path()
  -- expbnk gives the bank as text ("16:12:1:0101..."); a ".bnk" file holds
  -- that text, and newbnk loads it into a new bank.
  file(folder .. "level.bnk", expbnk("level"))
  newbnk("saved", folder .. "level.bnk")

  local runs = 1
  if isfile(folder .. "runs.txt") then runs = tonum(file(folder .. "runs.txt")) + 1 end
  file(folder .. "runs.txt", tostr(runs))
  log("Run number " .. runs .. ", saves in " .. folder)
end

function _update()
  if t() > 4 then stop() end
end

function _draw()
  cls(0)
  -- Draw the bank loaded from the file: walls as blocks, coins as circles.
  for y = 0, 11 do
    for x = 0, 15 do
      local cell = bget("saved", x, y)
      if cell == WALL then
        rectfill(x * 8, y * 8, x * 8 + 7, y * 8 + 7, 13)
      elseif cell == COIN then
        circfill(x * 8 + 3, y * 8 + 3, 2, 21)
      end
    end
  end
end
