-- The development starter: scripts/play.sh --dev packs this file alone into
-- data.zlt and links the game's folder beside the runtime as "game", where
-- the watch list sees its files change (packed files never do). The game's
-- folder becomes the current folder, so every file of it is found as it is
-- now, one added while the game runs too, and what the game writes lands
-- there. It runs the folder's main.lua from disk, and runs a script of the
-- folder again when it changes, as watch_me() does for one script. Images,
-- sounds and fonts loaded from disk are watched by their loaders. A game
-- can tell it runs this way by the global dev_loop.
dev_loop = true
cd("game")
watch("*.lua", function(path) require(path) end, 0)
require("main")
