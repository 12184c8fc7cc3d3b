-- GIF recording: every frame of a bouncing ball goes into a ring of the last
-- 60 frames; the top-right corner shows the recording half size, a moment
-- behind; after two seconds the ring is written as "bounce.gif", each pixel
-- doubled, and the game ends.
local x, y, dx, dy = 20, 10, 2, 1.5

function _init()
  newwin("gif", 80, 45, 4)
  -- 60 frames of the whole 80 x 45 screen, 1/30 s each.
  newgif(80, 45, 60, 1 / 30)
end

function _update()
  x, y = x + dx, y + dy
  if x < 4 or x > 75 then dx = -dx end
  if y < 4 or y > 40 then dy = -dy end
  if t() > 2 then
    endgif("bounce", 2)
    log("recorded " .. giflen() .. " frames")
    stop()
  end
end

function _draw()
  cls(1)
  circfill(flr(x), flr(y), 4, 8)
  -- Record the screen before the replay is drawn over it.
  gifframe()
  -- The oldest frame held, shrunk to 40 x 22 in the top-right corner.
  gifstream(0, 40, 0, 40, 22)
  rect(39, 0, 79, 22, 7)
end
