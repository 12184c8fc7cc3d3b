-- Export: making packages of a project for Windows, macOS and Linux.
--
-- export(target, ...) packs every file the project's export list marks
-- "include" into a fresh data.zlt and writes, per target, a zip archive
-- and a staging folder into "<package>_exports". Targets: "win" (or
-- "windows"), "win_sl", "mac", "mac_sl", "linux", "linux_sl" (the "_sl"
-- ones leave the Steam library out), or "all" first for all six. With no
-- target, export makes the Windows package.
--
-- The list is the text file "main_export_info" beside this script (named
-- after the main script): lines "> key: value" give the title, developer,
-- package name and icon; the other lines say what to do with each file.
--
-- A shipped game reads its package name from nowhere, so export always
-- stops here with "Can't export without a package name in export info.":
-- exporting is the authoring side's job. The error stops this game.

function _init()
  log("Exporting for Linux and Windows...")
  export("linux", "win")
  log("not reached: the error above stops the game")
end
