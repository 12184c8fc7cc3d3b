// Banks: grids of 1-, 2- or 4-byte cells in memory chunks.
#pragma once

void bank_delete_all();
