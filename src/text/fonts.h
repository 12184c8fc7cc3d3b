// Fonts and print symbols.
#pragma once

void init_fonts();
// Deletes every font and alias; unless keep_deleted, creates the built-ins again.
void delete_all_fonts(bool keep_deleted);
void shutdown_fonts();
// Print symbols on, the default table, '&' as the replace character.
void set_default_psyms();
