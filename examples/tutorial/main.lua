-- The finished game of docs/tutorial.md: its last step. Each step's file
-- runs by itself too (the tutorial shows how).
require("step6_score")
