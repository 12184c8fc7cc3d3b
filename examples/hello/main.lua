-- A first Zelto game: it logs a greeting, counts its frames and ends by
-- itself after three seconds.
local frames = 0

function _init()
  log("Hello from Zelto!")
end

function _update()
  frames = frames + 1
  if t() > 3 then
    log("Ran " .. frames .. " frames.")
    stop()
  end
end

function _draw()
end
