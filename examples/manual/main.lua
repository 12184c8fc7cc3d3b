-- The console and the manual, seen from a game. The runtime never opens
-- the text console and carries no manual: cprint, and print without a
-- position, are safe to leave in for debugging (their text is dropped),
-- and man() still answers with its welcome, which this game shows in its
-- window. It ends by itself after two seconds.
local welcome

function _init()
  newwin("manual", 200, 120, 3)
  -- Meant for the console: dropped here, and nothing else happens.
  cprint("starting up, frame &1", 0)
  print("print without a position goes to the console too")
  -- The welcome ends with the list of categories, which is empty here.
  welcome = man()
  -- A name the manual doesn't know gets a sentence saying so.
  log(man("circ"))
  -- No version is loaded either: changelog() is empty.
  log("changelog: [" .. changelog() .. "]")
end

function _update()
  if t() > 2 then stop() end
end

function _draw()
  cls(1)
  font("console")
  -- The welcome, wrapped into the window.
  bprint(welcome, 4, 4, 192, 33)
end
