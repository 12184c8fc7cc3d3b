// Placeholder until banks and background writes land.
#include "files/banks.h"
#include "files/file_io.h"

void bank_delete_all() {}
void update_files(double) {}
void flush_writes() {}
