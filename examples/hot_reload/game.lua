-- The drawing code: watch_me() keeps this file watched, so saving it
-- while the game runs loads it again.
watch_me()

function game_draw(levels)
  cls(1)
  local n = 0
  for name, text in pairs(levels) do
    rectfill(4, 4 + n * 10, 4 + #text * 2, 10 + n * 10, 8 + n)
    n = n + 1
  end
end

function _init()
  newwin("hot reload", 96, 40, 3)
end
